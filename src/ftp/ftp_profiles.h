#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

class SettingsDatabase;

// One FTP folder profile as the FTP SETTINGS page edits it. The defaults are
// what Clear puts in.
struct FtpProfile {
    QString FtpServerName;
    QString FtpServerID;
    QString FtpServerUserID;
    QString FtpServerPassword; // clear text; stored protected
    QString FtpServerDir;
    bool FtpAutoListDownloadCheck = false;
    bool FtpPassiveModeCheck = true;
    bool FtpDeleteFileCheck = true;
    QString FtpParseGenericPointer = QStringLiteral("1");

    bool operator==(const FtpProfile&) const = default;
};

constexpr int kFtpFolderCount = 25;
// The longest folder name kept; a longer one is cut here.
constexpr int kFtpNameMaxLength = 254;

// The name rule: the name keeps only what comes before its first character
// other than A-Z, a-z, 0-9 and the blank, and at most kFtpNameMaxLength.
QString ApplyFtpNameRule(const QString& name);

// A profile read from the table.
struct FtpFolderRead {
    FtpProfile profile;
    // The stored password could not be opened (another key, damaged): it
    // reads as empty and has to be entered again.
    bool passwordUnreadable = false;
};

// The 25 rows of FtpSettings. Rows are found by folder number or by name
// as values, never by text pasted into a query.
class FtpProfiles {
  public:
    explicit FtpProfiles(SettingsDatabase& database) : database_(database) {}

    // Folder 1 to 25 (NumericSortImage); none when the row cannot be read.
    std::optional<FtpFolderRead> Read(int folder);
    // Writes the page's fields into the folder's row in one transaction; the
    // folder number, order and file-type choice are never written. False
    // when the row cannot be written (it is left as it was).
    bool Write(int folder, const FtpProfile& profile);
    // The names of the folders in use, in the folder order: unused names
    // (beginning "Ftp") and rows without a name value are left out; an
    // empty name is listed as an empty entry.
    QStringList FolderNames();
    // The first folder in the folder order with that name (letter case not
    // compared); none when there is none.
    std::optional<int> FolderNamed(const QString& name);
    // The file-type text of the first folder with that name; empty when it
    // holds none or there is no such folder.
    QString ListFileDefinition(const QString& name);

  private:
    SettingsDatabase& database_;
};

} // namespace velmora
