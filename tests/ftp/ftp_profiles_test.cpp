#include <gtest/gtest.h>

#include "ftp/ftp_folder_names.h"
#include "ftp/ftp_profiles.h"
#include "settings/run_state.h"
#include "settings/settings_fixture.h"

namespace velmora::test {
namespace {

// The name is cut at the first refused character, not cleaned of it: "Clinic 2-7 east" gives
// "Clinic 2" and loses " east" too. A refused character in front leaves nothing. Hyphens,
// apostrophes and accented letters are refused, blanks are not, and at most 254 characters are
// kept.
TEST(FtpNameRuleTest, KeepsWhatComesBeforeTheFirstRefusedCharacter) {
    const QString long254(254, u'x');
    struct Case {
        QString typed, kept;
    } cases[] = {
        {QStringLiteral("A-B"), QStringLiteral("A")},
        {QStringLiteral("AB"), QStringLiteral("AB")},
        {QStringLiteral("Clinic 2-7 east"), QStringLiteral("Clinic 2")},
        {QStringLiteral("O'Brien"), QStringLiteral("O")},
        {QStringLiteral("x' OR '1'='1"), QStringLiteral("x")},
        {QStringLiteral("-lead"), QString()},
        {QStringLiteral("Caf\u00e9"), QStringLiteral("Caf")},
        {QString(), QString()},
        {long254, long254},
        {long254 + QStringLiteral("yz"), long254},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyFtpNameRule(c.typed), c.kept) << c.typed.toStdString();
}

class FtpProfilesTest : public SettingsFixture {
  protected:
    // The password holds a blank and an apostrophe, which would show a value pasted into the SQL
    // text instead of being bound.
    FtpProfile Sample() const {
        FtpProfile p;
        p.FtpServerName = QStringLiteral("Clinic North");
        p.FtpServerID = QStringLiteral("ftp.example.org:2121");
        p.FtpServerUserID = QStringLiteral("typist");
        p.FtpServerPassword = QStringLiteral("p@ss w'rd");
        p.FtpServerDir = QStringLiteral("/in");
        p.FtpAutoListDownloadCheck = true;
        p.FtpPassiveModeCheck = false;
        p.FtpDeleteFileCheck = false;
        p.FtpParseGenericPointer = QStringLiteral("3");
        return p;
    }
    // The name is a QVariant so that a test can store NULL as well as an empty text.
    void Name(int folder, const QVariant& name) {
        Exec(QStringLiteral("UPDATE FtpSettings SET FtpServerName = ? WHERE NumericSort = ?"),
             {name, folder});
    }
};

TEST_F(FtpProfilesTest, WriteAndReadBackWithThePasswordProtected) {
    FtpProfiles profiles(*db_);
    // The whole table is taken before the write, so that a change to another row or column shows
    // up.
    const QStringList before = Dump(QStringLiteral("FtpSettings"));
    ASSERT_TRUE(profiles.Write(7, Sample()));
    const std::optional<FtpFolderRead> read = profiles.Read(7);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->profile, Sample());
    EXPECT_FALSE(read->passwordUnreadable);
    const QString stored =
        Scalar(QStringLiteral("SELECT FtpServerPassword FROM FtpSettings WHERE NumericSort = 7"))
            .toString();
    // The stored text must not carry even a part of the clear password.
    EXPECT_FALSE(stored.contains(QStringLiteral("p@ss")));
    EXPECT_NE(stored, Sample().FtpServerPassword);
    EXPECT_TRUE(SecretBox::IsProtected(stored));
    // Only the written folder changed, and not its number, order or file type.
    const QStringList after = Dump(QStringLiteral("FtpSettings"));
    for (int i = 0; i < before.size(); ++i) {
        // Rows count from 0, so folder 7 is row 6.
        if (i == 6) continue;
        EXPECT_EQ(before[i], after[i]) << i;
    }
    // Folder number, order and file-type choice: columns 0-2 and 11.
    for (const int column : {0, 1, 2, 11})
        EXPECT_EQ(before[6].section(u'|', column, column), after[6].section(u'|', column, column))
            << column;

    // A cleared profile stores empty texts.
    ASSERT_TRUE(profiles.Write(7, FtpProfile()));
    EXPECT_EQ(profiles.Read(7)->profile, FtpProfile());
    // Folders run from 1 to 25; a number just outside gives no value instead of an empty profile.
    EXPECT_FALSE(profiles.Read(0));
    EXPECT_FALSE(profiles.Read(26));
}

// A password stored in clear is read as it stands. Writing the same profile back is what protects
// it, and the reader must get the same password afterwards.
TEST_F(FtpProfilesTest, LegacyClearPasswordIsProtectedAtTheNextSave) {
    Exec(QStringLiteral(
        "UPDATE FtpSettings SET FtpServerPassword = 'old clear' WHERE NumericSort = 2"));
    FtpProfiles profiles(*db_);
    std::optional<FtpFolderRead> read = profiles.Read(2);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->profile.FtpServerPassword, QStringLiteral("old clear"));
    ASSERT_TRUE(profiles.Write(2, read->profile));
    const QString stored =
        Scalar(QStringLiteral("SELECT FtpServerPassword FROM FtpSettings WHERE NumericSort = 2"))
            .toString();
    EXPECT_TRUE(SecretBox::IsProtected(stored));
    EXPECT_EQ(profiles.Read(2)->profile.FtpServerPassword, QStringLiteral("old clear"));
}

// The text has the mark of a protected password but cannot be opened. The read still succeeds,
// with an empty password and a flag, so a caller can tell this from a folder that has none. The
// flag belongs to the one folder: the next is not affected.
TEST_F(FtpProfilesTest, UnreadablePasswordReadsEmptyAndIsFlagged) {
    Exec(QStringLiteral("UPDATE FtpSettings SET FtpServerPassword = 'enc1:AAAAbroken' WHERE "
                        "NumericSort = 4"));
    FtpProfiles profiles(*db_);
    const std::optional<FtpFolderRead> read = profiles.Read(4);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->profile.FtpServerPassword.isEmpty());
    EXPECT_TRUE(read->passwordUnreadable);
    EXPECT_FALSE(profiles.Read(5)->passwordUnreadable);
}

// The main window's combo as the rebuild leaves it.
class RecordedList : public FtpFolderList {
  public:
    void Clear() override {
        names.clear();
        selected = -1;
    }
    void Add(const QString& name) override { names << name; }
    // Each call is recorded before the index is checked, so refused selections count too. An index
    // outside the list returns false and leaves the earlier selection in place.
    bool Select(int index) override {
        selections << index;
        // Without a state to look at, false is recorded; a test that checks the flag must set it
        // before loading.
        suppressedAtSelect << (state && state->SuppressFtpFolderClick);
        if (index < 0 || index >= names.size()) return false;
        selected = index;
        return true;
    }
    QString SelectedText() const override { return selected >= 0 ? names[selected] : QString(); }
    QStringList names;
    int selected = -1;
    QList<int> selections;
    QList<bool> suppressedAtSelect;
    const RunState* state = nullptr;
};

// A name is left out when it is NULL or begins with "Ftp" in exactly that case, so "FTP Archive"
// and "ftp archive" stay, as does an empty name.
TEST_F(FtpProfilesTest, FolderNamesInOrderWithoutUnusedOnes) {
    Name(1, QStringLiteral("Zeta"));
    Name(2, QStringLiteral("FtpArchive"));
    Name(3, QStringLiteral("FTP Archive"));
    Name(4, QStringLiteral("ftp archive"));
    Name(5, QString(""));
    Name(6, QVariant(QMetaType(QMetaType::QString)));
    Name(7, QStringLiteral("Alpha"));
    // Folder 7 moved to the top of the order.
    Exec(QStringLiteral("UPDATE FtpSettings SET ForcedSort = '99' WHERE NumericSort = 7"));
    // Place 09 brings folder 7 to the front, so position 0 in the list is folder 7 and position 1
    // is folder 1.
    Exec(QStringLiteral("UPDATE FtpSettings SET ForcedSort = '09' WHERE NumericSort = 7"));
    FtpProfiles profiles(*db_);
    EXPECT_EQ(profiles.FolderNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Zeta"),
                                                   QStringLiteral("FTP Archive"),
                                                   QStringLiteral("ftp archive"), QString()}));

    struct Case {
        QString saved;
        int selected;
        int folder;
    } cases[] = {
        {QStringLiteral("1"), 1, 1},
        {QStringLiteral("0"), 0, 7},
        // Names compare without letter case: "FTP Archive" comes first.
        {QStringLiteral("3"), 3, 3},
        {QStringLiteral("2"), 2, 3},
        {QStringLiteral("9"), 0, 7}, // beyond the list: the first entry stays
        {QString(), 0, 7},
    };
    RunState state;
    for (const Case& c : cases) {
        RecordedList list;
        list.state = &state;
        // The saved text is a position, but the result is a folder number found through the
        // selected name. Position 3 shows "ftp archive", which is folder 4, yet the lookup meets
        // folder 3 first.
        EXPECT_EQ(LoadFtpFolderNames(*db_, state, list, c.saved), c.folder)
            << c.saved.toStdString();
        EXPECT_EQ(list.names.size(), 5);
        EXPECT_EQ(list.selected, c.selected);
        // Two selections are made in every case, even for an empty or too large position, both
        // while clicks are suppressed. The second is refused for "9", which leaves the first entry
        // selected.
        EXPECT_EQ(list.suppressedAtSelect, (QList<bool>{true, true}));
        // The flag must be down again after the load, or later clicks on the list would stay
        // suppressed.
        EXPECT_FALSE(state.SuppressFtpFolderClick);
    }
}

TEST_F(FtpProfilesTest, SameNameFindsTheFirstInTheOrderAsAValue) {
    Name(3, QStringLiteral("Clinic"));
    Name(7, QStringLiteral("Clinic"));
    // A name full of quotes must be found as plain text; read as SQL, its condition would match
    // every row.
    Name(9, QStringLiteral("x' OR '1'='1"));
    FtpProfiles profiles(*db_);
    EXPECT_EQ(profiles.FolderNamed(QStringLiteral("Clinic")), 3);
    EXPECT_EQ(profiles.FolderNamed(QStringLiteral("clinic")), 3);
    Exec(QStringLiteral("UPDATE FtpSettings SET ForcedSort = '99' WHERE NumericSort = 7"));
    Exec(QStringLiteral("UPDATE FtpSettings SET ForcedSort = '01' WHERE NumericSort = 7"));
    // Now folder 7 stands before folder 3, so the same name gives another folder: the place
    // decides, not the number.
    EXPECT_EQ(profiles.FolderNamed(QStringLiteral("Clinic")), 7);
    EXPECT_EQ(profiles.FolderNamed(QStringLiteral("x' OR '1'='1")), 9);
    EXPECT_FALSE(profiles.FolderNamed(QStringLiteral("Nowhere")));

    RunState state;
    RecordedList empty;
    // Every name now begins with "Ftp", so none is listed, and the load returns 0, which is no
    // folder's number.
    Exec(QStringLiteral("UPDATE FtpSettings SET FtpServerName = 'Ftp' || NumericSort"));
    EXPECT_EQ(LoadFtpFolderNames(*db_, state, empty, QStringLiteral("0")), 0);
    EXPECT_TRUE(empty.names.isEmpty());
}

} // namespace
} // namespace velmora::test
