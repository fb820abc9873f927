#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "settings/general_settings.h"
#include "settings/secret_box.h"
#include "settings/settings_database.h"

namespace velmora::test {

// The live settings database of a program folder, made from the shipped
// one, with its key in a temporary configuration folder: XDG_CONFIG_HOME
// points there while this object lives.
class LiveDatabase {
  public:
    explicit LiveDatabase(const QString& programFolder);
    ~LiveDatabase();
    LiveDatabase(const LiveDatabase&) = delete;
    LiveDatabase& operator=(const LiveDatabase&) = delete;

    // Makes <program folder>/Velmora.mdb from the shipped file.
    bool MakeFile();
    // MakeFile, then opens `database` and reads the row into `settings`.
    bool Open();

    QString Path() const { return SettingsDatabase::LivePath(programFolder_); }
    QString ConfigFolder() const { return config_.path(); }
    QString KeyFile() const { return config_.path() + QStringLiteral("/Velmora/settings.key"); }

    // A field of the stored settings row, read past the program's objects.
    QString StoredField(const QString& field) const;

  private:
    QString programFolder_;
    QTemporaryDir config_;
    QByteArray oldConfig_;

  public:
    std::shared_ptr<SecretBox> secrets;
    SettingsDatabase database;
    GeneralSettings settings;
};

} // namespace velmora::test
