// The exit: the request in both forms, No, and Yes with what it stores and
// signals.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "load_exit_fixture.h"
#include "platform/media/movie_player.h"
#include "shell/status_panel_bar.h"
#include "shell/twips.h"
#include "support/menu_command.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

using Form = frmMain::ExitRequestForm;

// The menus that the exit question turns off together and No turns back on. Exit's own item is not
// in the list, so its state goes unchecked here.
QList<QAction*> SevenMenus(frmMain& w) {
    return {w.mnuFile,       w.mnuViewQueue,  w.mnuViewCompleted, w.mnuViewFtp,
            w.mnuImportWork, w.mnuStreamWork, w.mnuDocuments};
}

// With on = false this asks that each menu is off, which is stricter than "not all are on": a
// half-disabled list fails for either value. An empty list passes.
bool AllEnabled(const QList<QAction*>& menus, bool on) {
    for (QAction* m : menus)
        if (m->isEnabled() != on) return false;
    return true;
}

class ExitRequestTest : public LoadExitFixture {};

TEST_F(ExitRequestTest, MenuFormShowsTheQuestionAndNoGoesBack) {
    // The returned object is not used: the call is there to build the exit step before the menu is
    // chosen. The fixture builds it on first use and keeps it until TearDown.
    Exit();
    // isVisible() is true only when the parents are shown too, so without this the check on
    // frameExit would fail even with the question up.
    window->show();
    window->tmrKeepFileInUseDelay->start();
    window->tmrPlaySnipet->start();
    ChooseMenuCommand(window->mnuExit);
    EXPECT_TRUE(window->frameExit->isVisible());
    EXPECT_TRUE(AllEnabled(SevenMenus(*window), false));
    EXPECT_FALSE(window->tmrKeepFileInUseDelay->isActive());
    EXPECT_FALSE(window->tmrPlaySnipet->isActive());
    EXPECT_EQ(jobs->saves, 0); // no dictation open

    window->cmdExitNo->click();
    EXPECT_FALSE(window->frameExit->isVisible());
    EXPECT_TRUE(AllEnabled(SevenMenus(*window), true));
    // Asks the window for its own focus widget, which does not depend on the window being the
    // active one, as hasFocus() would.
    EXPECT_EQ(window->focusWidget(), window->txtFocus);
    EXPECT_EQ(ends, 0);
}

TEST_F(ExitRequestTest, ConnectedFtpFolderIsDisconnectedAndStaysSoAfterNo) {
    Exit();
    // A connection is made to a folder picked in the folder combo.
    window->comboFtpServerNames->addItem(QStringLiteral("Office"));
    // The access key in the caption matters: "Disconnec&t" comes back as "C&onnect", while the
    // plain "Disconnect" of the hourglass test comes back as "Connect".
    window->bConnect->setText(QStringLiteral("Disconnec&t"));
    state().FtpConnected = true;
    ChooseMenuCommand(window->mnuExit);
    // The whole call list is compared, so a release of the library at the request would fail here
    // as well. Releasing belongs to Yes.
    EXPECT_EQ(ftp->calls, QStringList{QStringLiteral("fceClose(0)")});
    EXPECT_EQ(window->bConnect->text(), QStringLiteral("C&onnect"));
    EXPECT_EQ(window->eMessage->text(), QStringLiteral(" DISCONNECTED"));
    // Two pauses of one second each are asked for on the way; the fixture records them, so the
    // test does not wait.
    EXPECT_EQ(pauses, (QList<double>{1, 1}));
    window->cmdExitNo->click();
    EXPECT_EQ(window->bConnect->text(), QStringLiteral("C&onnect"));
}

// The hourglass, over the whole screen (the Completed actions, Send To) or
// on the window alone (the refreshes and a job's finishing, whose progress
// panels keep the arrow), stops either form of the request after the FTP
// disconnect: no question, nothing else changes.
TEST_F(ExitRequestTest, HourglassDisconnectsButAsksNothing) {
    Exit();
    // Each kind of hourglass is paired with each form of the request, since the override cursor
    // and the window's own cursor are set and read separately.
    const struct {
        const char* name;
        bool onTheWindow;
        Form form;
    } rows[] = {
        {"screen, File Exit", false, Form::Menu},
        {"screen, close box", false, Form::WindowClose},
        {"window, File Exit", true, Form::Menu},
        {"window, close box", true, Form::WindowClose},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        window->comboFtpServerNames->clear();
        window->comboFtpServerNames->addItem(QStringLiteral("Office"));
        window->bConnect->setText(QStringLiteral("Disconnect"));
        state().FtpConnected = true;
        // Skip is on here as in the open-dictation test below, so that the zero saves checked
        // later come with the button in that state. It goes off again before the last request.
        window->cmdSkip->setEnabled(true);
        window->tmrKeepFileInUseDelay->start();
        window->tmrPlaySnipet->start();
        if (r.onTheWindow)
            window->setCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
        if (r.form == Form::Menu)
            ChooseMenuCommand(window->mnuExit);
        else
            window->close();
        // Each row must take back the cursor it set. Override cursors stack, so one left behind
        // would turn the next row, and the final request under the arrow, into hourglass cases.
        if (r.onTheWindow)
            window->unsetCursor();
        else
            QApplication::restoreOverrideCursor();
        EXPECT_EQ(window->bConnect->text(), QStringLiteral("Connect"));
        // This timer stops even though the request is turned back, while the snippet timer runs
        // on: the stop of the first comes before the hourglass ends the request, that of the
        // second would come after.
        EXPECT_FALSE(window->tmrKeepFileInUseDelay->isActive());
        EXPECT_TRUE(window->tmrPlaySnipet->isActive()); // nothing else changed
        // The window is not shown in this test, so isVisible() would be false in any case;
        // isHidden() tells whether the frame itself was shown.
        EXPECT_TRUE(window->frameExit->isHidden());
        EXPECT_EQ(jobs->saves, 0);
        EXPECT_TRUE(AllEnabled(SevenMenus(*window), true));
        EXPECT_EQ(ends, 0);
    }
    // The arrow back: the question shows again.
    window->cmdSkip->setEnabled(false);
    ChooseMenuCommand(window->mnuExit);
    EXPECT_FALSE(window->frameExit->isHidden());
}

TEST_F(ExitRequestTest, OpenDictationIsSavedBeforeTheQuestionShows) {
    Exit();
    // Save's sweep reads the source folder.
    state().ActiveSourceFolder = drive.Path("InQueue/");
    QDir().mkpath(state().ActiveSourceFolder);
    window->show();
    // The open job, the minimized window and the resize flag are set together, so one request has
    // to restore the window, clear the flag and save before it asks.
    state().JobStarted = true;
    window->cmdSkip->setEnabled(true);
    window->showMinimized();
    state().ResizeInProgress = true;
    window->close(); // the window-close form
    EXPECT_EQ(jobs->saves, 1);
    // The recording lifecycle notes the frame's visibility on entry to Save, before the real save
    // runs, which is how the order of save and question can be checked afterwards.
    EXPECT_FALSE(jobs->frameVisibleAtSave);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(state().ResizeInProgress);
    EXPECT_FALSE(state().JobStarted);
    EXPECT_TRUE(window->frameExit->isVisible());
}

// Closing the window shuts the player down at once, before the question;
// File, Exit only stops it. No reopens nothing, yet a file loads again.
TEST_F(ExitRequestTest, CloseFormShutsThePlayerDownAtTheRequest) {
    Exit();
    services->player->OpenPlayerEngine();
    ASSERT_NE(context->player, nullptr);
    const QString wav = drive.Path("tone.wav");
    WriteSineWav(wav, 8000, 2000);

    // The loaded file name tells the two forms apart: a stopped player still reports the file, one
    // that was shut down reports an empty name.
    ASSERT_TRUE(context->player->SetMediaFile(wav));
    ChooseMenuCommand(window->mnuExit);
    EXPECT_EQ(context->player->MediaFile(), wav);
    window->cmdExitNo->click();

    window->close();
    EXPECT_FALSE(window->frameExit->isHidden());
    EXPECT_TRUE(context->player->MediaFile().isEmpty());
    window->cmdExitNo->click();
    // The shutdown empties the player but leaves the object in place, so the pointer stays usable
    // and the same file can be loaded again after No.
    ASSERT_NE(context->player, nullptr);
    EXPECT_TRUE(context->player->IsReady());
    EXPECT_TRUE(context->player->SetMediaFile(wav));

    // Yes now follows a request that has already shut the player down, and must still reach the
    // end of the program exactly once.
    window->close();
    window->cmdExitYes->click();
    EXPECT_EQ(ends, 1);
}

class ExitYesTest : public LoadExitFixture {};

TEST_F(ExitYesTest, StopsEverythingStoresTheThirtyFieldsAndEnds) {
    Exit();
    // Timers, wind direction, panel text, position label and Play button are all put in a busy
    // state first; otherwise the idle values expected after Yes could pass without the exit doing
    // anything.
    for (QTimer* t : {window->TmrHIDRead, window->tmrSerialFootPedal, window->tmrWorkWaitingAlert,
                      window->tmrPlaySnipet, window->tmrRewindForward})
        t->start();
    state().WindDirection = QStringLiteral("Forward");
    window->SetStatusPanelText(3, QStringLiteral("busy"));
    window->lblFilePositionHMS->setText(QStringLiteral("00:01:02"));
    window->cmdPlay->setEnabled(true);

    // Widths in pixels; stored in twips (15 a pixel).
    window->listViewInQueue->header()->resizeSection(1, 44);
    // A column dragged to nothing must be stored as 0, not skipped or replaced by a default width.
    window->listViewInQueue->header()->resizeSection(10, 0);
    window->listViewCompleted->header()->resizeSection(14, 33);
    window->listViewImport->header()->resizeSection(2, 20);
    settings().Volume = QStringLiteral("7");
    settings().Speed = QStringLiteral("-3");
    settings().Balance = QStringLiteral("1200");
    state().VideoEnlarged = true;
    services->configuration->comboFilterRecall->addItems({"A", "B", "C"});
    services->configuration->comboFilterRecall->setCurrentIndex(2);
    settings().SendCopyPointer = 4;
    ASSERT_EQ(window->comboUploadTo->currentIndex(), -1);
    // A field no window binds is not the exit's to write.
    ASSERT_EQ(GeneralSettings::BindingOf(QStringLiteral("AutoPreview")),
              GeneralSettings::Bound::None);
    // The setting is changed in memory after the stored value is read, so a write of every
    // setting, bound or not, would put 9 in the row and fail the last field check.
    const QString untouched = StoredField(QStringLiteral("AutoPreview"));
    settings().AutoPreview = QStringLiteral("9");

    ChooseMenuCommand(window->mnuExit);
    window->cmdExitYes->click();

    for (QTimer* t : {window->TmrHIDRead, window->tmrSerialFootPedal, window->tmrWorkWaitingAlert,
                      window->tmrPlaySnipet, window->tmrRewindForward})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    EXPECT_TRUE(state().WindDirection.isEmpty());
    EXPECT_TRUE(window->StatusPanelText(3).isEmpty());
    EXPECT_EQ(window->lblFilePositionHMS->text(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(window->cmdPlay->isEnabled());
    EXPECT_FALSE(window->listViewInQueue->isEnabled()); // the work list controls
    EXPECT_FALSE(window->sldVol->isEnabled());

    // 44 pixels x 15 = 660 twips; likewise 33 gives 495 and 20 gives 300 below.
    EXPECT_EQ(StoredField(QStringLiteral("SavedWidthQ")), QStringLiteral("660"));
    EXPECT_EQ(StoredField(QStringLiteral("SystemWidthQ")), QStringLiteral("0"));
    EXPECT_EQ(StoredField(QStringLiteral("TranTimeWidthC")), QStringLiteral("495"));
    EXPECT_EQ(StoredField(QStringLiteral("LengthWidthI")), QStringLiteral("300"));
    EXPECT_EQ(StoredField(QStringLiteral("AuthorWidthQ")),
              QString::number(PixelsToTwips(window->listViewInQueue->header()->sectionSize(2))));
    EXPECT_EQ(StoredField(QStringLiteral("Volume")), QStringLiteral("7"));
    EXPECT_EQ(StoredField(QStringLiteral("Speed")), QStringLiteral("-3"));
    EXPECT_EQ(StoredField(QStringLiteral("Balance")), QStringLiteral("1200"));
    EXPECT_EQ(StoredField(QStringLiteral("LargeVideoFlag")).toInt(), 1);
    EXPECT_EQ(StoredField(QStringLiteral("FilterIndex")), QStringLiteral("2"));
    // The upload combo has no selection, so its index -1 is stored over the 4 held in the
    // settings: the control's state wins for this field.
    EXPECT_EQ(StoredField(QStringLiteral("SendCopyPointer")), QStringLiteral("-1"));
    EXPECT_EQ(StoredField(QStringLiteral("AutoPreview")), untouched);

    ASSERT_EQ(pauses.size(), 2);
    EXPECT_GT(pauses[0], 0.9); // the rest of the first second
    EXPECT_EQ(pauses[1], 1);
    EXPECT_EQ(ends, 1);
}

// Yes is clicked without a request before it, so any open connection is still Yes's to close. With
// both flags set the channel is closed before the library is released. One window serves all four
// rows because the recorded end of the program only counts.
TEST_F(ExitYesTest, FtpLibraryIsClosedAndReleasedByItsFlags) {
    struct Case {
        bool connected, attached;
        QStringList calls;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {"fceClose(0)"}},
        {false, true, {"fceRelease"}},
        {true, true, {"fceClose(0)", "fceRelease"}},
    };
    Exit();
    for (const Case& c : cases) {
        ftp->calls.clear();
        state().FtpConnected = c.connected;
        state().FtpAttached = c.attached;
        window->cmdExitYes->click();
        EXPECT_EQ(ftp->calls, c.calls) << c.connected << c.attached;
    }
}

TEST_F(ExitYesTest, ShutdownFileOnlyWithThePedalReader) {
    Exit();
    const QString file = programFolder + QStringLiteral("/ShutdownTreadwire.txt");
    state().UsePedalReader = false;
    window->cmdExitYes->click();
    EXPECT_FALSE(Exists(file));

    // The old text is 30 bytes and the new 12, so a write that did not truncate the file would
    // leave 18 old bytes behind and fail the comparison.
    WriteOldFile(file, "older contents that are longer");
    state().UsePedalReader = true;
    window->cmdExitYes->click();
    EXPECT_EQ(ReadAll(file), QByteArray("\"Shutdown\"\r\n"));
}

TEST_F(ExitYesTest, FailedSettingsWriteStillEnds) {
    Exit();
    state().UsePedalReader = true;
    state().FtpAttached = true;
    // With the database closed the settings cannot be stored. The FTP release, the shutdown file
    // and the end of the program must still follow, or a failed write would keep the user from
    // leaving.
    context->database.Close();
    window->cmdExitYes->click();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(ftp->calls, QStringList{QStringLiteral("fceRelease")});
    EXPECT_TRUE(Exists(programFolder + QStringLiteral("/ShutdownTreadwire.txt")));
}

} // namespace
} // namespace velmora::test
