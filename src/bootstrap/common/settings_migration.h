#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace velmora {

// One line of the GeneralSettings carry-over table (the shipped data file
// general_settings_migration.txt).
struct MigrationField {
    enum class First { None, Value, LiveField };
    enum class Then { Copied, NotCopied, WavImportRule, AtMostSixty };
    QString name;
    First first = First::None;
    QVariant firstValue; // First::Value
    QString firstField;  // First::LiveField
    Then then = Then::Copied;
};

// The table, in the order of its statements; the install folder's stored
// text stands where the data names it. Empty when the data cannot be read.
QVector<MigrationField> GeneralSettingsMigrationFields();
// The stored text of the install folder that folder defaults begin with.
QString StoredInstallFolder();

struct MigrationResult {
    bool ok = false;
    QString error; // what failed, for the report; empty when ok
    // The values the delivered database refused, each as a sentence: the
    // field kept the delivered value and everything else was written.
    QStringList skipped;
};

// Carries the settings of the live database into the delivered one: the
// GeneralSettings row by the table above, then ImportAuthors, FtpSettings,
// WorkXRef and FilterDefinitions. The live file is only read: where it is
// missing, or holds no GeneralSettings table, the delivered row takes the
// values written first (and the other tables it holds are carried); live
// settings that cannot be read, and a delivered file that is not a readable
// settings database, are refused. The work is done
// on a staging copy beside the delivered file, in one transaction, one value
// at a time where a row refuses a value: the refused value keeps what the
// delivered database holds and is listed. Only when the work came through
// does the copy take the delivered file's place; otherwise the delivered file
// is as it arrived.
MigrationResult MigrateSettingsDatabase(const QString& liveDatabase,
                                        const QString& upgradeDatabase);

} // namespace velmora
