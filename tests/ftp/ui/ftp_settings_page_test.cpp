/*
 * Drives the FTP settings page through its real widgets and compares what they show with the rows
 * of the FtpSettings table. For each test the fixture builds a new page over the database,
 * activates and shows it; the tests then turn the scroll bar to a folder, fill boxes and click
 * buttons. What is typed or pasted reaches the table through SaveFtpConfigSettings or through the
 * connection test, so a test that reads a row back goes through one of these first. The page's
 * three hooks are replaced by counters, and its message boxes are answered from a script queued
 * beforehand.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "ftp/ui/ftp_settings_page.h"
#include "settings/run_state.h"
#include "settings/settings_fixture.h"
#include "shell/form_builder.h"
#include "support/ftp_server.h"
#include "support/scripted_dialogs.h"

namespace velmora::test {
namespace {

class FtpSettingsPageTest : public SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // A failed ASSERT in the base only returns from the base's own SetUp; without this check
        // the page would be built on a half-made fixture.
        if (HasFatalFailure()) return;
        QDir().mkpath(drive_.Path(QStringLiteral("Source")));
        state_.ActiveSourceFolder = drive_.Path(QStringLiteral("Source/"));
        FtpPageHooks hooks;
        hooks.loadFtpFolderNames = [this] { ++rebuilds_; };
        hooks.focusBox = [this] { ++focuses_; };
        // The length asked for is ignored and the hook returns at once, so no test waits.
        // duringPause_ lets a test look at the page in the middle of a click, while the handler is
        // still running.
        hooks.pause = [this](double) {
            ++pauses_;
            if (duringPause_) duringPause_();
        };
        page_ = std::make_unique<FtpSettingsPage>(state_, *db_, dialogs_, hooks);
        page_->Activate();
        page_->show();
    }
    void TearDown() override {
        // The page was built over the database and its hooks point back into this object, so it
        // has to go before the base takes its part down.
        page_.reset();
        SettingsFixture::TearDown();
    }
    // A column name cannot be bound as an SQL parameter, so it is put into the text, while the
    // folder number is bound. NULL and empty text both compare equal to QString().
    QString Stored(const QString& field, int folder) {
        return Scalar(QStringLiteral("SELECT %1 FROM FtpSettings WHERE NumericSort = ?").arg(field),
                      {folder})
            .toString();
    }
    QColor Lamp() const { return page_->shapeTestConnection->palette().color(QPalette::Window); }
    // The bar runs from 10 to 34, so folder 1 sits at 10 and folder 25 at 34. Asking for the
    // folder already shown leaves the value as it is, and Qt then signals no change.
    void ShowFolder(int folder) { page_->scrollFTPfolder->setValue(folder + 9); }
    // Changes the widgets only, and leaves the check boxes as the folder's row set them.
    void Fill(const QString& name, const QString& server) {
        page_->txtFtpName->setText(name);
        page_->eServer->setText(server);
        page_->eUser->setText(QStringLiteral("clerk"));
        page_->ePass->setText(QStringLiteral("s3cret pass"));
        page_->eServerDir->setText(QStringLiteral("/"));
    }

    RunState state_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<FtpSettingsPage> page_;
    int rebuilds_ = 0;
    int focuses_ = 0;
    int pauses_ = 0;
    std::function<void()> duringPause_;
};

TEST_F(FtpSettingsPageTest, ScrollBarShowsOneFolderAtATime) {
    // The row is changed after the page was activated, so finding 'Last' further down shows that a
    // folder is read when the bar reaches it, not kept from activation.
    Exec(QStringLiteral("UPDATE FtpSettings SET FtpServerName = 'Last', FtpServerID = 'h25' "
                        "WHERE NumericSort = 25"));
    EXPECT_EQ(page_->scrollFTPfolder->minimum(), 10);
    EXPECT_EQ(page_->scrollFTPfolder->maximum(), 34);
    EXPECT_EQ(page_->lblFTPFolderNumber->text(), QStringLiteral("FTP Folder 1"));
    EXPECT_EQ(page_->frameFtpInfo->title(), QStringLiteral("FTP Folder 1"));
    EXPECT_EQ(page_->txtFtpName->text(), Stored(QStringLiteral("FtpServerName"), 1));
    ShowFolder(25);
    EXPECT_EQ(page_->CurrentFolder(), 25);
    EXPECT_EQ(page_->lblFTPFolderNumber->text(), QStringLiteral("FTP Folder 25"));
    EXPECT_EQ(page_->frameFtpInfo->title(), QStringLiteral("FTP Folder 25"));
    EXPECT_EQ(page_->txtFtpName->text(), QStringLiteral("Last"));
    EXPECT_EQ(page_->eServer->text(), QStringLiteral("h25"));
    // Nothing has been copied yet in this test, so there is nothing to paste.
    EXPECT_FALSE(page_->cmdFtpClone->isEnabled());
}

TEST_F(FtpSettingsPageTest, NameRuleWhileTypingAndPastingEachRebuildingTheList) {
    page_->txtFtpName->clear();
    page_->txtFtpName->setFocus();
    // Clearing the box is itself a change of the name; the count starts again so that only the
    // typing is measured.
    rebuilds_ = 0;
    // The hyphen is taken out as soon as it is typed: "A", then "A-" back to "A", then "AB". The
    // rejected key still counts towards the three rebuilds, and correcting the text may add more,
    // hence a lower bound.
    QTest::keyClicks(page_->txtFtpName, QStringLiteral("A-B"));
    EXPECT_EQ(page_->txtFtpName->text(), QStringLiteral("AB"));
    EXPECT_GE(rebuilds_, 3);
    // Set in one go, the text loses everything from the hyphen on, not just the hyphen.
    page_->txtFtpName->setText(QStringLiteral("Clinic-7 north"));
    EXPECT_EQ(page_->txtFtpName->text(), QStringLiteral("Clinic"));
    page_->txtFtpName->setText(QString(300, u'n'));
    EXPECT_EQ(page_->txtFtpName->text().size(), 254);
}

TEST_F(FtpSettingsPageTest, ClearCopyAndPaste) {
    // Columns of the row that neither Paste nor Clear may alter. They are read for folder 7 before
    // the paste and compared after both saves.
    const QStringList untouched{QStringLiteral("NumericSort"), QStringLiteral("NumericSortImage"),
                                QStringLiteral("ForcedSort"),
                                QStringLiteral("FtpListFileDefinition")};
    ShowFolder(3);
    Fill(QStringLiteral("Clinic"), QStringLiteral("ftp.example.org"));
    page_->chkFtpAutoListAndDownload->setChecked(true);
    // Set to the opposite of what Clear gives, so that the paste and the later clear each have to
    // move this box.
    page_->chkFtpPassiveMode->setChecked(false);
    ASSERT_TRUE(page_->SaveFtpConfigSettings());
    page_->cmdFtpMemorize->click();
    EXPECT_TRUE(page_->cmdFtpClone->isEnabled());

    ShowFolder(7);
    QStringList before;
    for (const QString& f : untouched)
        before << Stored(f, 7);
    page_->cmdFtpClone->click();
    EXPECT_EQ(page_->txtFtpName->text(), QStringLiteral("Clinic"));
    EXPECT_EQ(page_->ePass->text(), QStringLiteral("s3cret pass"));
    EXPECT_TRUE(page_->chkFtpAutoListAndDownload->isChecked());
    EXPECT_FALSE(page_->chkFtpPassiveMode->isChecked());
    // Paste writes nothing until the save.
    EXPECT_NE(Stored(QStringLiteral("FtpServerName"), 7), QStringLiteral("Clinic"));
    ASSERT_TRUE(page_->SaveFtpConfigSettings());
    EXPECT_EQ(Stored(QStringLiteral("FtpServerName"), 7), QStringLiteral("Clinic"));
    // The folder copied from keeps its own values.
    EXPECT_EQ(Stored(QStringLiteral("FtpServerName"), 3), QStringLiteral("Clinic"));

    page_->cmdFtpClear->click();
    EXPECT_TRUE(page_->txtFtpName->text().isEmpty());
    EXPECT_TRUE(page_->eServer->text().isEmpty());
    EXPECT_TRUE(page_->ePass->text().isEmpty());
    EXPECT_FALSE(page_->chkFtpAutoListAndDownload->isChecked());
    // Clear does not simply empty the page: passive mode and file deletion come back checked and
    // the link pointer becomes 1.
    EXPECT_TRUE(page_->chkFtpPassiveMode->isChecked());
    EXPECT_TRUE(page_->chkFtpFileDeleteMode->isChecked());
    EXPECT_EQ(page_->txtFtpParseGenericPointer->text(), QStringLiteral("1"));
    ASSERT_TRUE(page_->SaveFtpConfigSettings());
    EXPECT_EQ(Stored(QStringLiteral("FtpServerName"), 7), QString());
    EXPECT_EQ(Stored(QStringLiteral("FtpServerID"), 7), QString());
    QStringList after;
    for (const QString& f : untouched)
        after << Stored(f, 7);
    EXPECT_EQ(after, before);
}

TEST_F(FtpSettingsPageTest, PasswordMaskToggledAndPutBack) {
    EXPECT_EQ(page_->ePass->echoMode(), QLineEdit::Password);
    QTest::mouseDClick(page_->ePass, Qt::LeftButton);
    EXPECT_EQ(page_->ePass->echoMode(), QLineEdit::Normal);
    QTest::mouseDClick(page_->ePass, Qt::LeftButton);
    EXPECT_EQ(page_->ePass->echoMode(), QLineEdit::Password);
    // Masked again by a change of folder and by hiding the page.
    page_->ePass_DblClick();
    ShowFolder(2);
    EXPECT_EQ(page_->ePass->echoMode(), QLineEdit::Password);
    page_->ePass_DblClick();
    // The mode is read while the page is still hidden, so hiding itself must put the mask back,
    // not the next showing.
    page_->hide();
    EXPECT_EQ(page_->ePass->echoMode(), QLineEdit::Password);
}

TEST_F(FtpSettingsPageTest, UnreadablePasswordIsToldAndShowsEmpty) {
    Exec(QStringLiteral(
        "UPDATE FtpSettings SET FtpServerPassword = 'enc1:AAAAbroken' WHERE NumericSort = 5"));
    // Queued first, because the box comes up inside the scroll bar's change of value, before
    // ShowFolder returns.
    dialogs_.Answer(DialogAnswer::Ok);
    ShowFolder(5);
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_TRUE(dialogs_.shown()[0].text.contains(QStringLiteral("FTP Folder 5")));
    EXPECT_TRUE(page_->ePass->text().isEmpty());
}

TEST_F(FtpSettingsPageTest, TestConnectionSavesTestsAndResets) {
    QTemporaryDir root;
    // Declared after root, so the server is gone before its folder is deleted.
    FtpServer server(root.path());
    ASSERT_TRUE(server.IsRunning());
    ShowFolder(4);
    Fill(QStringLiteral("Office"), server.Host());
    // Shows the password in clear, so that finding it masked after the click proves the test masks
    // it.
    page_->ePass_DblClick();
    // The boxes are read when the pause ends.
    duringPause_ = [this] { EXPECT_FALSE(page_->cmdTestFtpDestination->isEnabled()); };
    // click() returns only when the handler has finished, so the outcome can be read straight
    // away.
    page_->cmdTestFtpDestination->click();
    EXPECT_EQ(pauses_, 1);
    EXPECT_EQ(page_->txtTestFtpDestination->toPlainText(), QStringLiteral("Connection OK"));
    EXPECT_TRUE(page_->txtTestErrorMessage->toPlainText().isEmpty());
    EXPECT_EQ(Lamp(), QColor(0, 255, 0));
    EXPECT_TRUE(page_->cmdTestFtpDestination->isEnabled());
    EXPECT_EQ(page_->ePass->echoMode(), QLineEdit::Password);
    // Saved before the test, with the password protected.
    EXPECT_EQ(Stored(QStringLiteral("FtpServerName"), 4), QStringLiteral("Office"));
    const QString stored = Stored(QStringLiteral("FtpServerPassword"), 4);
    EXPECT_TRUE(SecretBox::IsProtected(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret")));

    // The name and the other two boxes leave the outcome; the rest reset it.
    page_->txtFtpName->setText(QStringLiteral("Office B"));
    page_->chkFtpFileDeleteMode->toggle();
    page_->chkFtpAutoListAndDownload->toggle();
    EXPECT_EQ(page_->txtTestFtpDestination->toPlainText(), QStringLiteral("Connection OK"));
    // Clears the outcome of the last test and also sets up the next one: the server's root has no
    // such folder, so the connection is made but the change of folder fails.
    page_->eServerDir->setText(QStringLiteral("/nowhere"));
    EXPECT_TRUE(page_->txtTestFtpDestination->toPlainText().isEmpty());
    EXPECT_EQ(Lamp(), form::ButtonFaceColour());

    page_->cmdTestFtpDestination->click();
    EXPECT_EQ(page_->txtTestFtpDestination->toPlainText(),
              QStringLiteral("No connection, check Server Dir setting."));
    EXPECT_EQ(page_->txtTestErrorMessage->toPlainText(),
              QStringLiteral("Cannot change to server folder."));
    EXPECT_EQ(Lamp(), QColor(255, 0, 0));
    page_->chkFtpPassiveMode->toggle();
    EXPECT_TRUE(page_->txtTestErrorMessage->toPlainText().isEmpty());

    // An empty server is saved too, and fails without a log-in.
    page_->cmdFtpClear->click();
    page_->cmdTestFtpDestination->click();
    EXPECT_EQ(page_->txtTestErrorMessage->toPlainText(),
              QStringLiteral("Server ID has not been set."));
    // The first test stored a server in this row, so an empty value here shows the save came
    // before the refusal.
    EXPECT_EQ(Stored(QStringLiteral("FtpServerID"), 4), QString());
}

TEST_F(FtpSettingsPageTest, LinkPointerAndHiddenAuthorListKeepInStep) {
    EXPECT_EQ(page_->comboAuthorLastName->count(), 26);
    // The pointer counts from 0 and the labels from 1: pointer 2 selects index 2, which reads
    // "Author3".
    page_->txtFtpParseGenericPointer->setText(QStringLiteral("2"));
    EXPECT_EQ(page_->comboAuthorLastName->currentIndex(), 2);
    EXPECT_EQ(page_->comboAuthorLastName->currentText(), QStringLiteral("Author3"));
    page_->comboAuthorLastName->setCurrentIndex(5);
    EXPECT_EQ(page_->txtFtpParseGenericPointer->text(), QStringLiteral("5"));
    // With 26 entries the last index is 25, so 99 selects nothing and the list stays at 5.
    page_->txtFtpParseGenericPointer->setText(QStringLiteral("99"));
    EXPECT_EQ(page_->comboAuthorLastName->currentIndex(), 5);
}

} // namespace
} // namespace velmora::test
