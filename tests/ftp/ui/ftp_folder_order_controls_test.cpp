/*
 * Runs the folder order controls against the fixture's database and reads the outcome back through
 * a combo box. Every test starts with the rows at NumericSort 1 to 5 named Office 1 to Office 5,
 * so an office's number is its starting position. The load hook refills the box from the database,
 * so once it has run, the box shows the stored order.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSpinBox>

#include "ftp/ftp_profiles.h"
#include "ftp/ui/ftp_folder_order_controls.h"
#include "settings/run_state.h"
#include "settings/settings_fixture.h"
#include "support/scripted_dialogs.h"

namespace velmora::test {
namespace {

class FtpFolderOrderControlsTest : public SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below could use a missing database.
        if (HasFatalFailure()) return;
        for (int k = 1; k <= 5; ++k)
            Exec(QStringLiteral("UPDATE FtpSettings SET FtpServerName = ? WHERE NumericSort = ?"),
                 {QStringLiteral("Office %1").arg(k), k});
        FtpFolderOrderHooks hooks;
        hooks.loadFtpFolderNames = [this] { Load(); };
        hooks.showFtpDownloadView = [this] {
            ++shows_;
            Load();
        };
        hooks.focusBox = [] {};
        controls_ = std::make_unique<FtpFolderOrderControls>(*db_, state_, dialogs_, &folders_,
                                                             &upDown_, hooks);
        Load();
    }
    void TearDown() override {
        // The controls were built on *db_, so they go before the base class tears its part down.
        controls_.reset();
        SettingsFixture::TearDown();
    }
    void Load() {
        // Clearing also drops the selection, and refilling an empty box selects index 0; a moved
        // folder stays selected only if the controls select it again.
        folders_.clear();
        folders_.addItems(FtpProfiles(*db_).FolderNames());
    }
    QStringList Shown() const {
        QStringList names;
        for (int i = 0; i < folders_.count(); ++i)
            names << folders_.itemText(i);
        return names;
    }
    static QStringList Offices(std::initializer_list<int> order) {
        QStringList names;
        for (int k : order)
            names << QStringLiteral("Office %1").arg(k);
        return names;
    }

    RunState state_;
    ScriptedDialogs dialogs_;
    QComboBox folders_;
    QSpinBox upDown_;
    int shows_ = 0;
    std::unique_ptr<FtpFolderOrderControls> controls_;
};

TEST_F(FtpFolderOrderControlsTest, TheArrowsMoveTheSelectedFolderAndKeepItSelected) {
    folders_.setCurrentIndex(2);
    upDown_.stepDown();
    EXPECT_EQ(Shown(), Offices({1, 2, 4, 3, 5}));
    EXPECT_EQ(folders_.currentText(), QStringLiteral("Office 3"));
    EXPECT_EQ(upDown_.value(), 0);
    // Two steps take Office 3 from index 3 to 2 and then to 1, which needs the selection to follow
    // the folder after the first.
    upDown_.stepUp();
    upDown_.stepUp();
    EXPECT_EQ(Shown(), Offices({1, 3, 2, 4, 5}));
    EXPECT_EQ(folders_.currentIndex(), 1);
}

TEST_F(FtpFolderOrderControlsTest, DefaultSortStoresAndShowsTheViewAgain) {
    folders_.setCurrentIndex(4);
    // Office 5 goes from index 4 to 3, so the default sort has something to undo.
    controls_->UpDownFTPFolderRecall_UpClick();
    ASSERT_EQ(Shown(), Offices({1, 2, 3, 5, 4}));
    controls_->cmdFTPFolderNameDefaultSort_Click();
    EXPECT_EQ(shows_, 1);
    EXPECT_EQ(Shown(), Offices({1, 2, 3, 4, 5}));
    EXPECT_TRUE(dialogs_.shown().isEmpty());
}

TEST_F(FtpFolderOrderControlsTest, AFailedDefaultSortWarnsAndKeepsTheOrder) {
    folders_.setCurrentIndex(4);
    controls_->UpDownFTPFolderRecall_UpClick();
    ASSERT_EQ(Shown(), Offices({1, 2, 3, 5, 4}));
    // The database refuses the sort's last write: nothing of it stays.
    Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON FtpSettings "
                        "WHEN NEW.NumericSort = 14 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The answer is queued before the click, which raises the warning.
    dialogs_.Answer(DialogAnswer::Ok);
    controls_->cmdFTPFolderNameDefaultSort_Click();
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].title, QStringLiteral("Velmora - FTP Default Sort"));
    // Two line feeds and a carriage return between the sentences.
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("Can not set the FTP Folder Name Sort to its Default at this time"
                             "\n\n\rPlease restart Velmora and click Default Sort again"));
    EXPECT_EQ(dialogs_.shown()[0].icon, DialogIcon::Warning);
    EXPECT_EQ(shows_, 0);
    // The view hook did not run, so the box still holds the old list. Reloading shows the stored
    // order: ABORT undoes only the refused statement, so earlier writes of the sort must have been
    // rolled back too.
    Load();
    EXPECT_EQ(Shown(), Offices({1, 2, 3, 5, 4}));
}

} // namespace
} // namespace velmora::test
