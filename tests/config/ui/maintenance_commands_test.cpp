// The maintenance buttons and the conversion rate of GENERAL SETTINGS, and
// the EMAIL ALERTS page, in the loaded dialog.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "config/ui/pages/email_alerts_page.h"
#include "config/ui/pages/general_settings_page.h"
#include "config/ui/pages/maintenance_commands.h"
#include "shell/status_panel_bar.h"
#include "toolbox_fixture.h"

namespace velmora::test {
namespace {

// Presses the maintenance buttons, the conversion rate button and the email alert boxes of a
// loaded dialog, and reads the result from the run state, the settings, the main window, the disk
// or the stored row. Where a button asks a question, the test gives its answer to `dialogs` before
// the click. Most edits live in memory until mnuClose writes the row, so tests that look at such
// stored fields trigger it first; the position reset is stored without it.
class MaintenanceTest : public ToolboxTest {
  protected:
    MaintenanceCommands& m() { return *dialog->maintenance; }
    // Pictures named in the Fascia folder, listed as the main window's load
    // lists them.
    void MakePictures(const QStringList& names) {
        const QString fascia = programFolder + "/Fascia/";
        QDir().mkpath(fascia);
        for (const QString& name : names) {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            // A failed save leaves this helper before the list is set, but the calling test goes
            // on.
            ASSERT_TRUE(picture.save(fascia + name));
        }
        window->listFasciaImages = names;
    }
};

TEST_F(MaintenanceTest, ChangeWallpaperCyclesOverThePicturesInNameOrder) {
    for (const int count : {0, 1, 3}) {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names << QStringLiteral("w%1.png").arg(i);
        MakePictures(names);
        // With three pictures the index starts at 2, and the presses show w3, w1 and w2, so the
        // wrap to the beginning falls inside the test.
        state().FasciaImageIndex = count == 3 ? 2 : 0;
        settings().FaciaImagePointer = QString::number(state().FasciaImageIndex);
        QStringList shown;
        for (int press = 0; press < 3; ++press) {
            m().cmdTooboxCommands[4]->click();
            shown << QFileInfo(m().imageFaciaA->PicturePath()).fileName();
            // The dialog's picture and the main window's have to change together at each press,
            // and the setting has to follow the index as text.
            EXPECT_EQ(window->imageFaciaB->PicturePath(), m().imageFaciaA->PicturePath());
            EXPECT_EQ(settings().FaciaImagePointer, QString::number(state().FasciaImageIndex));
        }
        if (count == 0) {
            // No pictures: nothing changes.
            EXPECT_EQ(state().FasciaImageIndex, 0);
            EXPECT_EQ(settings().FaciaImagePointer, "0");
            EXPECT_EQ(shown, (QStringList{"", "", ""}));
        } else if (count == 1) {
            EXPECT_EQ(shown, (QStringList{"w1.png", "w1.png", "w1.png"}));
        } else {
            // Three presses show each picture once and come back to the one
            // shown before.
            EXPECT_EQ(shown, (QStringList{"w3.png", "w1.png", "w2.png"}));
            // The list counts its rows from 0, so w2, shown last, is row 1.
            EXPECT_EQ(window->listFasciaImagesIndex, 1);
        }
    }
}

TEST_F(MaintenanceTest, TheRateButtonStepsTheStoredRateAndTheConvertersCopy) {
    const struct {
        const char* stored;
        const char* next;
    } cases[] = {{"8", "11"}, {"22", "44"}, {"44", "8"}, {"", "8"}, {"9", "8"}};
    // 44 is the end of the cycle and goes back to 8; an empty rate and one outside the cycle, such
    // as 9, go to 8 as well.
    for (const auto& c : cases) {
        settings().WavConvMode = c.stored;
        // The setting was changed behind the dialog's back, so the box is brought into line before
        // the button is pressed.
        m().ShowStored();
        m().cmdWavConvMode->click();
        EXPECT_EQ(m().txtWavConvMode->text(), c.next) << c.stored;
        EXPECT_EQ(settings().WavConvMode, c.next) << c.stored;
        EXPECT_EQ(state().WavConversionRate, c.next) << c.stored;
    }
    EXPECT_TRUE(m().txtWavConvMode->isReadOnly());
    dialog->mnuClose->trigger();
    // The last case ended at 8, and closing writes that value to the row.
    EXPECT_EQ(StoredField("WavConvMode"), "8");
}

TEST_F(MaintenanceTest, ClearAuxDataDeletesOnlyTheActiveSourcesLengthFiles) {
    const QString active = drive.Path("Active/");
    const QString other = drive.Path("Other/");
    // Near misses that must survive: the extension in capitals, another extension, and .aux in the
    // middle of a name.
    const QStringList kept = {"b.AUX", "c.txt", "d.aux.bak"};
    for (const QString& name : QStringList{"a.aux", "e.aux"} + kept)
        WriteOldFile(active + "AuxFileData/" + name);
    // Length files outside the folder to be cleared: one directly in the source, one under another
    // source.
    WriteOldFile(active + "f.aux");
    WriteOldFile(other + "AuxFileData/x.aux");
    state().ActiveSourceFolder = active;

    dialogs.Answer(DialogAnswer::No);
    m().cmdTooboxCommands[3]->click();
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Clear Aux File Data");
    EXPECT_EQ(dialogs.shown().last().text,
              "Are you sure you want to clear the File Aux Data from the " +
                  QDir::toNativeSeparators(active) + "AuxFileData path?");
    EXPECT_TRUE(Exists(active + "AuxFileData/a.aux"));

    // The purge ends at the first entry of the listing that is not a length
    // file: the length files listed before it go, the others stay.
    const QStringList listed = QDir(active + "AuxFileData").entryList(QDir::Files, QDir::NoSort);
    // The smallest position of a kept name. If the listing began a.aux, c.txt, e.aux, this would
    // be 1: a.aux at 0 is deleted, e.aux at 2 stays.
    qsizetype firstForeign = listed.size();
    for (const QString& name : kept)
        firstForeign = qMin(firstForeign, listed.indexOf(name));
    dialogs.Answer(DialogAnswer::Yes);
    m().cmdTooboxCommands[3]->click();
    for (const QString& name : {QStringLiteral("a.aux"), QStringLiteral("e.aux")})
        EXPECT_EQ(Exists(active + "AuxFileData/" + name), listed.indexOf(name) > firstForeign)
            << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(Exists(active + "AuxFileData/" + name)) << name.toStdString();
    EXPECT_TRUE(Exists(active + "f.aux"));
    EXPECT_TRUE(Exists(other + "AuxFileData/x.aux"));
}

TEST_F(MaintenanceTest, AdjustStatusBarHeightHandsOverToTheStatusBarPrompt) {
    QList<int> modes;
    // Replaces the real action with a note of the mode it was given.
    m().streamWorkFromMedia = [&modes](int mode) { modes << mode; };
    OpenToolbox();
    // Copied after the dialog is open, so anything the opening itself stores is not taken for a
    // change made by the button.
    const QStringList storedBefore = StoredRow();
    // With a dictation open nothing happens.
    state().JobStarted = true;
    m().cmdTooboxCommands[2]->click();
    EXPECT_TRUE(modes.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    // The refused press must not use the button up; it is the accepted one below that disables it.
    EXPECT_TRUE(m().cmdTooboxCommands[2]->isEnabled());

    state().JobStarted = false;
    m().cmdTooboxCommands[2]->click();
    // One call in all, with mode -1: the press during the open job left no trace.
    EXPECT_EQ(modes, (QList<int>{-1}));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(m().cmdTooboxCommands[2]->isEnabled());
    // Hidden without closing: nothing stored, nothing reloaded.
    EXPECT_EQ(StoredRow(), storedBefore);
    EXPECT_FALSE(calls.contains("Reload"));
    // The next opening enables it again.
    dialog->cmdToolbox_Click();
    EXPECT_TRUE(m().cmdTooboxCommands[2]->isEnabled());
}

TEST_F(MaintenanceTest, DefaultColumnWidthsAsksFirst) {
    QTreeWidget* list = window->listViewInQueue;
    // A width set by hand, so a reset can be told from no reset.
    list->setColumnWidth(1, 7);
    dialogs.Answer(DialogAnswer::No);
    m().cmdTooboxCommands[0]->click();
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Reset Columns");
    EXPECT_EQ(dialogs.shown().last().icon, DialogIcon::Question);
    EXPECT_EQ(list->columnWidth(1), 7);
    dialogs.Answer(DialogAnswer::Yes);
    m().cmdTooboxCommands[0]->click();
    // The default width is not spelled out; it is enough that the 7 is gone.
    EXPECT_NE(list->columnWidth(1), 7);
}

TEST_F(MaintenanceTest, ResetPositionStoresTheTopLeftCornerAtOnce) {
    OpenToolbox();
    // Moved away from the corner first, so the zeros below are the work of the button.
    window->MoveTwips(3000, 1500);
    m().cmdTooboxCommands[1]->click();
    EXPECT_EQ(dialogs.shown().last().title, "Velmora - Reset Mini-Player Position");
    EXPECT_EQ(dialogs.shown().last().text,
              "The position of the mini-player has been set to upper-left-screen");
    // Read while the dialog is still open, which shows that the position does not wait for the
    // close menu.
    EXPECT_EQ(StoredField("PlayerLeft"), "0");
    EXPECT_EQ(StoredField("PlayerTop"), "0");

    // A double-click on the frame does the same without the message.
    window->MoveTwips(3000, 1500);
    // The button has already left "0" here; without this value the check after the double-click
    // would pass even if nothing happened.
    settings().PlayerLeft = "3000";
    const qsizetype boxes = dialogs.shown().size();
    QWidget* frame = dialog->general->frameCenterMiniPlayer;
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), frame->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers the event before it returns, so the results can be read on the next
    // line.
    QCoreApplication::sendEvent(frame, &click);
    EXPECT_EQ(dialogs.shown().size(), boxes);
    EXPECT_EQ(settings().PlayerLeft, "0");
    EXPECT_EQ(window->LeftTwips(), 0);
}

TEST_F(MaintenanceTest, AnyCriteriaClickRefreshesAllTwelveAlertFlags) {
    OpenToolbox();
    EmailAlertsPage& page = *dialog->emailAlerts;
    // Ticked without a click: no flag yet.
    page.chkEmailAlertsCriteria[2]->setChecked(true);
    EXPECT_FALSE(state().AlertOnSkip);
    // A click on box 11 also picks up the tick that box 2 was given silently, in the flag and in
    // the setting.
    page.chkEmailAlertsCriteria[11]->click();
    EXPECT_TRUE(state().AlertOnSkip);
    EXPECT_TRUE(state().AlertOnStreamPriorityOnly);
    EXPECT_FALSE(state().AlertOnCompleted);
    EXPECT_TRUE(settings().EmailSkip);
    // Box 2 was ticked, so this click unticks it and clears its flag.
    page.chkEmailAlertsCriteria[2]->click();
    EXPECT_FALSE(state().AlertOnSkip);
    dialog->mnuClose->trigger();
    EXPECT_EQ(StoredField("EmailStreamPriOnly"), "1");
    EXPECT_EQ(StoredField("EmailSkip"), "0");
}

TEST_F(MaintenanceTest, RecipientsReachTheAlertsAfterTheCloseMenu) {
    OpenToolbox();
    EmailAlertsPage& page = *dialog->emailAlerts;
    page.txtEmailTo->setText("ann@example.org");
    // setText() does not emit textEdited, so the signal of a typing user is sent by hand.
    emit page.txtEmailTo->textEdited("ann@example.org");
    page.txtEmailSubject->setText("New work");
    emit page.txtEmailSubject->textEdited("New work");
    EXPECT_EQ(settings().EmailTo, "ann@example.org");
    // The setting follows each edit, but the address the alerts use stays as it was until the
    // dialog is closed.
    EXPECT_NE(state().AlertToAddress, "ann@example.org");
    dialog->mnuClose->trigger();
    EXPECT_EQ(state().AlertToAddress, "ann@example.org");
    EXPECT_EQ(state().AlertSubject, "New work");
    EXPECT_EQ(StoredField("EmailTo"), "ann@example.org");
}

TEST_F(MaintenanceTest, InstallClarivostOpensTheMakersPage) {
    // Hands the address to the fixture's shell, which records it for the checks below.
    dialog->emailAlerts->openUrl = [this](const QUrl& url) { return shell.OpenUrl(url, {}); };
    dialog->emailAlerts->cmdEditUserInstallClarivost->click();
    ASSERT_EQ(shell.openedUrls.size(), 1);
    // Only the hosts are compared, so the page itself may have a path of its own.
    EXPECT_EQ(shell.openedUrls.first().host(), QUrl(state().MakerWebSite).host());
}

} // namespace
} // namespace velmora::test
