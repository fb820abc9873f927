/*
 * Reads and writes the FTP folder rows of the FtpSettings table. Each method builds its own
 * SettingsView on the shared database, opens it, moves it to a row and then uses that current row,
 * so no row or position is kept between calls. Access by folder number goes through FindFolder,
 * while lookups by name search the FtpServerName column directly.
 */
#include "ftp/ftp_profiles.h"

#include "settings/settings_database.h"
#include "settings/settings_view.h"

namespace velmora {

namespace {

bool IsAllowedNameCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
           u == u' ';
}

// Leaves the view on the folder's row when it returns true, which the field calls of Read and
// Write depend on. The range test comes first, so 0 or 26 is turned down before the table is
// opened.
bool FindFolder(SettingsView& view, int folder) {
    return folder >= 1 && folder <= kFtpFolderCount && view.Open() &&
           view.FindFirst(QStringLiteral("NumericSortImage"), QString::number(folder));
}

} // namespace

QString ApplyFtpNameRule(const QString& name) {
    int n = 0;
    // Stops at the first refused character and does not skip it: "Ward 3/East" gives n = 6 and so
    // "Ward 3", and a name that starts with "/" becomes empty.
    while (n < name.size() && n < kFtpNameMaxLength && IsAllowedNameCharacter(name[n]))
        ++n;
    return name.left(n);
}

std::optional<FtpFolderRead> FtpProfiles::Read(int folder) {
    SettingsView view(database_, SettingsTable::FtpSettings);
    if (!FindFolder(view, folder)) return std::nullopt;
    FtpFolderRead read;
    FtpProfile& p = read.profile;
    p.FtpServerName = view.Text(QStringLiteral("FtpServerName"));
    p.FtpServerID = view.Text(QStringLiteral("FtpServerID"));
    p.FtpServerUserID = view.Text(QStringLiteral("FtpServerUserID"));
    const QVariant password = view.Field(QStringLiteral("FtpServerPassword"));
    p.FtpServerPassword = password.toString();
    // An invalid value alone does not tell a password that cannot be opened from one that was
    // never stored. The stored field decides: only when it holds something is the password
    // reported as unreadable.
    read.passwordUnreadable =
        !password.isValid() && !view.StoredField(QStringLiteral("FtpServerPassword")).isNull();
    p.FtpServerDir = view.Text(QStringLiteral("FtpServerDir"));
    p.FtpAutoListDownloadCheck = view.Field(QStringLiteral("FtpAutoListDownloadCheck")).toBool();
    p.FtpPassiveModeCheck = view.Field(QStringLiteral("FtpPassiveModeCheck")).toBool();
    p.FtpDeleteFileCheck = view.Field(QStringLiteral("FtpDeleteFileCheck")).toBool();
    p.FtpParseGenericPointer = view.Text(QStringLiteral("FtpParseGenericPointer"));
    return read;
}

bool FtpProfiles::Write(int folder, const FtpProfile& p) {
    SettingsView view(database_, SettingsTable::FtpSettings);
    if (!FindFolder(view, folder)) return false;
    // Edit comes before the first SetField, and the caller learns from Update alone whether the
    // row was written.
    view.Edit();
    view.SetField(QStringLiteral("FtpServerName"), p.FtpServerName);
    view.SetField(QStringLiteral("FtpServerID"), p.FtpServerID);
    view.SetField(QStringLiteral("FtpServerUserID"), p.FtpServerUserID);
    view.SetField(QStringLiteral("FtpServerPassword"), p.FtpServerPassword);
    view.SetField(QStringLiteral("FtpServerDir"), p.FtpServerDir);
    view.SetField(QStringLiteral("FtpDeleteFileCheck"), p.FtpDeleteFileCheck);
    view.SetField(QStringLiteral("FtpAutoListDownloadCheck"), p.FtpAutoListDownloadCheck);
    view.SetField(QStringLiteral("FtpPassiveModeCheck"), p.FtpPassiveModeCheck);
    view.SetField(QStringLiteral("FtpParseGenericPointer"), p.FtpParseGenericPointer);
    return view.Update();
}

QStringList FtpProfiles::FolderNames() {
    QStringList names;
    SettingsView view(database_, SettingsTable::FtpSettings);
    if (!view.Open()) return names;
    for (view.MoveFirst(); view.HasRow(); view.MoveNext()) {
        const QVariant name = view.Field(QStringLiteral("FtpServerName"));
        if (name.isNull() || !name.isValid()) continue;
        if (!IsUnusedFtpProfileName(name.toString())) names << name.toString();
    }
    return names;
}

std::optional<int> FtpProfiles::FolderNamed(const QString& name) {
    SettingsView view(database_, SettingsTable::FtpSettings);
    if (!view.Open() || !view.FindFirst(QStringLiteral("FtpServerName"), name)) return std::nullopt;
    // The number is taken from NumericSort, whereas FindFolder matches NumericSortImage, so a
    // result is fit for Read or Write only while the two columns agree. A value that is no number
    // gives 0, which FindFolder turns down.
    return view.Field(QStringLiteral("NumericSort")).toInt();
}

QString FtpProfiles::ListFileDefinition(const QString& name) {
    SettingsView view(database_, SettingsTable::FtpSettings);
    if (!view.Open() || !view.FindFirst(QStringLiteral("FtpServerName"), name)) return QString();
    return view.Text(QStringLiteral("FtpListFileDefinition"));
}

} // namespace velmora
