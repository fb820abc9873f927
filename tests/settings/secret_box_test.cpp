// FTP passwords at rest: never in the clear in the database file, old clear
// values still read and protected at the profile's next write.

#include "settings/secret_box.h"
#include "settings_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace velmora;
using namespace velmora::test;

namespace {

// Follows an FTP password from a view write to the stored column, the raw file bytes and back
// through a view read. Writes and reads through SettingsView protect and reveal the value, while
// the fixture's plain connection shows what is really stored, recognisable by its "enc1:" prefix.
// Other tests call SecretBox directly, or open the same live file with a box that has a different
// key path, to pin down what happens when the key is foreign, cannot be made or is malformed.
class PasswordAtRest : public SettingsFixture {
  protected:
    // The database file and any journal beside it, as bytes.
    QByteArray FileBytes() {
        QByteArray all;
        // The empty suffix stands for the database file itself. The other two are SQLite's side
        // files, which may hold page contents; one that does not exist fails to open and adds
        // nothing.
        for (const char* suffix : {"", "-journal", "-wal"}) {
            QFile f(live_ + suffix);
            if (f.open(QIODevice::ReadOnly)) all += f.readAll();
        }
        return all;
    }
    QString StoredPassword(int profile) {
        return Scalar("SELECT FtpServerPassword FROM FtpSettings WHERE NumericSort = ?", {profile})
            .toString();
    }
    void WriteProfile(int profile, const QString& field, const QVariant& value) {
        SettingsView view(*db_, SettingsTable::FtpSettings);
        ASSERT_TRUE(view.Open());
        ASSERT_TRUE(view.FindFirst("NumericSortImage", QString::number(profile)));
        view.Edit();
        view.SetField(field, value);
        ASSERT_TRUE(view.Update()) << qPrintable(view.LastError());
    }
    // Opens a fresh view on each call, so the result comes from the stored row and not from rows
    // an earlier view had read.
    QString ReadPassword(int profile) {
        SettingsView view(*db_, SettingsTable::FtpSettings);
        view.Open();
        view.FindFirst("NumericSortImage", QString::number(profile));
        return view.Text("FtpServerPassword");
    }
};

TEST_F(PasswordAtRest, NeverInTheClearOnDisk) {
    const QString password = "Tr0ub4dor&3-horse";
    WriteProfile(3, "FtpServerPassword", password);
    const QString stored = StoredPassword(3);
    EXPECT_TRUE(stored.startsWith("enc1:"));
    EXPECT_FALSE(stored.contains(password));
    EXPECT_FALSE(FileBytes().contains(password.toUtf8()));
    EXPECT_EQ(ReadPassword(3), password);
}

TEST_F(PasswordAtRest, ClearLegacyValueReadsAndIsProtectedAtTheNextWrite) {
    const QString legacy = "legacy-Secret-42";
    // Going through the plain connection bypasses the protection in the view, which is how a clear
    // value gets into the column here.
    Exec("UPDATE FtpSettings SET FtpServerPassword = ? WHERE NumericSort = 5", {legacy});
    EXPECT_EQ(ReadPassword(5), legacy);
    // A write of the profile that does not touch the password protects it.
    WriteProfile(5, "FtpServerDir", "/incoming");
    EXPECT_TRUE(StoredPassword(5).startsWith("enc1:"));
    EXPECT_EQ(ReadPassword(5), legacy);
    // Searching the bytes is stricter than reading the column: a remnant of the overwritten value
    // in unused page space or a journal would also fail.
    EXPECT_FALSE(FileBytes().contains(legacy.toUtf8()));
}

TEST_F(PasswordAtRest, KeyFileIsPrivateAndOutsideTheProgramFolder) {
    // Storing a password needs a key, so the key file has to exist after this write.
    WriteProfile(1, "FtpServerPassword", "pw");
    const QFileInfo key(KeyFile());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), 32);
    // The mask keeps only the group and other bits; an empty result means that nobody but the
    // owner has access.
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                   QFile::WriteOther | QFile::ExeOther | QFile::ExeGroup),
              QFile::Permissions());
    EXPECT_FALSE(key.absoluteFilePath().startsWith(programFolder_));
    // The default key file follows the user's configuration folder.
    EXPECT_EQ(SecretBox::DefaultKeyFile(), liveDatabase_->ConfigFolder() + "/Velmora/settings.key");
}

TEST_F(PasswordAtRest, ProtectAndReveal) {
    SecretBox box(KeyFile());
    const auto a = box.Protect("same");
    const auto b = box.Protect("same");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b); // a fresh nonce each time
    // The "?" fallback turns a failed call into a mismatch, even where the expected text is empty.
    // Empty text stays empty, and text without the prefix is returned as it stands.
    EXPECT_EQ(box.Reveal(*a).value_or("?"), "same");
    EXPECT_EQ(box.Protect("").value_or("?"), "");
    EXPECT_EQ(box.Reveal("plain").value_or("?"), "plain");
    // A unicode password survives.
    const QString unicode = QString::fromUtf8("pässwörd-\xe2\x82\xac");
    EXPECT_EQ(box.Reveal(box.Protect(unicode).value_or("")).value_or("?"), unicode);

    // Damaged or foreign values do not open.
    QString damaged = *a;
    // Choosing between 'A' and 'B' guarantees that the character really changes, whatever the
    // random nonce produced.
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(box.Reveal(damaged));
    EXPECT_FALSE(box.Reveal("enc1:!!notbase64!!"));
    EXPECT_FALSE(box.Reveal("enc1:"));
    SecretBox other(liveDatabase_->ConfigFolder() + "/other/settings.key");
    EXPECT_FALSE(other.Reveal(*a));
    EXPECT_FALSE(QFile::exists(liveDatabase_->ConfigFolder() +
                               "/other/settings.key")); // reading makes no key
}

TEST_F(PasswordAtRest, AnotherKeyReadsAsEmpty) {
    WriteProfile(2, "FtpServerPassword", "secret");
    SettingsDatabase db(
        std::make_shared<SecretBox>(liveDatabase_->ConfigFolder() + "/lost/settings.key"));
    ASSERT_TRUE(db.Open(live_));
    SettingsView view(db, SettingsTable::FtpSettings);
    ASSERT_TRUE(view.Open());
    ASSERT_TRUE(view.FindFirst("NumericSortImage", "2"));
    EXPECT_TRUE(view.Text("FtpServerPassword").isEmpty());
    // Text gives an empty string when the value cannot be opened, but the stored form is still
    // there, so the password is not lost if the right key returns.
    EXPECT_TRUE(view.StoredField("FtpServerPassword").toString().startsWith("enc1:"));
}

TEST_F(PasswordAtRest, NoKeyMeansNoWriteRatherThanAClearOne) {
    // The key cannot be made: its folder is a file.
    WriteOldFile(liveDatabase_->ConfigFolder() + "/blocked", "file");
    SettingsDatabase db(
        std::make_shared<SecretBox>(liveDatabase_->ConfigFolder() + "/blocked/settings.key"));
    ASSERT_TRUE(db.Open(live_));
    const QStringList before = Dump("FtpSettings");
    SettingsView view(db, SettingsTable::FtpSettings);
    ASSERT_TRUE(view.Open());
    view.Edit();
    // A harmless field is changed together with the password, so the unchanged dump shows that the
    // whole row write is refused, not just the password part.
    view.SetField("FtpServerName", "Office");
    view.SetField("FtpServerPassword", "secret");
    EXPECT_FALSE(view.Update());
    EXPECT_EQ(Dump("FtpSettings"), before);
}

TEST_F(PasswordAtRest, BadKeyFileIsNotUsed) {
    // Five bytes instead of the 32 a key file has. Protect must fail and leave the file alone,
    // since replacing a key would make values stored under it unreadable.
    WriteOldFile(KeyFile(), "short");
    SecretBox box(KeyFile());
    EXPECT_FALSE(box.Protect("x"));
    EXPECT_EQ(ReadAll(KeyFile()), "short"); // never replaced
}

TEST_F(PasswordAtRest, StoredFormCopiesUnchanged) {
    WriteProfile(4, "FtpServerPassword", "carried");
    const QString stored = StoredPassword(4);
    SettingsView view(*db_, SettingsTable::FtpSettings);
    ASSERT_TRUE(view.Open());
    ASSERT_TRUE(view.FindFirst("NumericSortImage", "6"));
    view.Edit();
    // Hands over text that is already protected. Reading it back on profile 6 shows that the
    // stored form is not tied to the profile it was written for.
    view.SetStoredField("FtpServerPassword", stored);
    ASSERT_TRUE(view.Update());
    EXPECT_EQ(StoredPassword(6), stored);
    EXPECT_EQ(ReadPassword(6), "carried");
}

} // namespace
