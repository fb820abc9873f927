/*
 * Gives tests a settings database made from the shipped file, with XDG_CONFIG_HOME pointed at a
 * temporary folder from construction to destruction, so that the key file falls there too.
 */
#include "support/live_database.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "support/shipped_database.h"

namespace velmora::test {

// KeyFile() reads config_, so the class must keep config_ declared ahead of secrets.
LiveDatabase::LiveDatabase(const QString& programFolder)
    : programFolder_(programFolder), oldConfig_(qgetenv("XDG_CONFIG_HOME")),
      secrets(std::make_shared<SecretBox>(KeyFile())), database(secrets) {
    // Whatever else makes a key finds it in the same temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

LiveDatabase::~LiveDatabase() {
    database.Close();
    qputenv("XDG_CONFIG_HOME", oldConfig_);
}

bool LiveDatabase::MakeFile() {
    return config_.isValid() && SettingsDatabase::CreateFromShipped(ShippedDatabaseFile(), Path());
}

bool LiveDatabase::Open() {
    return MakeFile() && database.Open(Path()) && settings.Load(database);
}

QString LiveDatabase::StoredField(const QString& field) const {
    const QString name = QStringLiteral("peek");
    QString value;
    {
        // The connection and its query end with this block: Qt wants neither alive when
        // removeDatabase drops the name. Any failure leaves the returned string empty.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Path());
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT %1 FROM GeneralSettings").arg(field)) && q.next())
                value = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

} // namespace velmora::test
