#pragma once

#include "settings/secret_box.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// The six tables of the settings database.
enum class SettingsTable {
    GeneralSettings,
    FilterDefinitions,
    WorkXRef,
    FtpSettings,
    ImportAuthors,
    RevisionInfo
};

QString TableName(SettingsTable table);

// An FTP folder profile whose name begins with "Ftp" (exactly this case) is
// unused and left out of the lists; "ftp..." or "FTP..." is a used one.
bool IsUnusedFtpProfileName(const QString& name);

// The settings database "Velmora.mdb" in the program folder (an SQLite file
// under the name the other programs know). One connection, shared by every
// view of the program; only the interface thread uses it.
//
// The build makes the shipped database from the SQL under assets/ and the
// install puts it in the program folder as "Shipped/Velmora.mdb", never over
// the live file. At start-up, before anything opens the live database, the
// program calls CreateFromShipped(ProgramFolder) to make the live file when
// it is missing.
class SettingsDatabase {
  public:
    // secrets: protects FtpServerPassword; null uses a SecretBox on the
    // default key file.
    explicit SettingsDatabase(std::shared_ptr<SecretBox> secrets = nullptr);
    ~SettingsDatabase();
    SettingsDatabase(const SettingsDatabase&) = delete;
    SettingsDatabase& operator=(const SettingsDatabase&) = delete;

    static QString FileName() { return QStringLiteral("Velmora.mdb"); }
    // <folder>/Velmora.mdb
    static QString LivePath(const QString& programFolder);
    // <folder>/Shipped/Velmora.mdb
    static QString ShippedPath(const QString& programFolder);
    // Copies the shipped database to the live name when no live database is
    // there (in any letter case); an existing live file is never touched.
    // True when a live database is there afterwards.
    static bool CreateFromShipped(const QString& programFolder);
    static bool CreateFromShipped(const QString& shippedFile, const QString& liveFile);

    // Opens an existing database file, shared and read-write. A missing file
    // is not created. Re-opening closes the previous file first.
    bool Open(const QString& path);
    void Close();
    // How long a statement waits for another program's lock; from the next
    // Open on.
    void SetBusyTimeout(int ms) { busyTimeoutMs_ = ms; }
    int BusyTimeout() const { return busyTimeoutMs_; }
    bool IsOpen() const;
    QString Path() const { return path_; }
    QString LastError() const { return lastError_; }

    QSqlDatabase Connection() const;
    SecretBox& Secrets() { return *secrets_; }

    // Several row writes stored together: the views' writes between
    // BeginTransaction and Commit join this one transaction instead of each
    // having its own, and Rollback takes them all back. A failed Commit rolls
    // back. False when the transaction cannot begin or commit.
    bool BeginTransaction();
    bool Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    // What tells whether any table may have changed since it was last read:
    // the rows this program's connection changed (SQLite's total_changes, a
    // transaction's own included) and the commits of other connections
    // (data_version), of this opening of the file. Equal stamps: nothing
    // changed between; no value when the database cannot tell.
    std::optional<QString> ChangeStamp() const;

    // Column names of a table in their stored order; empty when unreadable.
    QStringList Columns(SettingsTable table) const;

  private:
    friend class SettingsView;
    void SetError(const QString& text) { lastError_ = text; }

    std::shared_ptr<SecretBox> secrets_;
    QString connectionName_;
    QString path_;
    QString lastError_;
    bool inTransaction_ = false;
    // Which opening of a file this is: a new connection counts changes anew.
    quint64 opening_ = 0;
    int busyTimeoutMs_ = 5000;
};

} // namespace velmora
