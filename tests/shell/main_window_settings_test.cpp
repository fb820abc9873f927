// The window's events that read and write the settings: activation, resize
// during a job, Check for Updates, the wallpaper double-click, the player
// position save and the default column widths.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "main_window_fixture.h"
#include "platform/ui/window_topmost.h"
#include "shell/status_panel_bar.h"
#include "shell/twips.h"
#include "startup/list_columns.h"
#include "support/menu_command.h"

namespace velmora::test {
namespace {

// Heights in twips as the window is given them (the design's title bar and
// menu bar included); how the client area fills the window is tested with the
// program's composition.
#define OuterHeight() (window->HeightTwips())

// Puts values in the in-memory settings or the run state, triggers a window handler directly or by
// a real event, and then checks the settings, the run state, the window and, for saving, the
// stored row read past the program's objects. Window places and heights are in twips, 15 to the
// pixel, so a move to x 100 is saved as 1500. Rows of a case table run on one window and often
// depend on what the row before left, so their order matters. Tests that say nothing is stored
// compare against values taken beforehand.
TEST_F(MainWindowTest, ActivationCorrectsTheAutoBackspaceSetting) {
    struct Case {
        const char* stored;
        const char* after;
    };
    // Empty text becomes 0, and both 10 and 12 become 2, while 9 passes unchanged. Text that is no
    // number is also left as it is.
    const Case cases[] = {{"", "0"},  {"12", "2"}, {"10", "2"},
                          {"9", "9"}, {"0", "0"},  {"abc", "abc"}};
    for (const Case& c : cases) {
        settings().AutoBackspace = QString::fromLatin1(c.stored);
        window->Form_Activate();
        EXPECT_EQ(settings().AutoBackspace, QString::fromLatin1(c.after)) << c.stored;
    }
}

// Only a capital Y turns the flag on; a small y or an empty setting turns it off. The second Y row
// shows that it can come back on after being off.
TEST_F(MainWindowTest, ActivationAppliesAlwaysOnTopExactlyForY) {
    window->show();
    struct Case {
        const char* flag;
        bool topmost;
    };
    for (const Case& c :
         {Case{"Y", true}, Case{"N", false}, Case{"y", false}, Case{"Y", true}, Case{"", false}}) {
        settings().AlwaysOnTopFlag = QString::fromLatin1(c.flag);
        window->Form_Activate();
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.topmost) << c.flag;
        // A change of window flags hides a Qt widget, so activation must leave the window showing
        // whichever way the flag went.
        EXPECT_TRUE(window->isVisible());
    }
}

// The setting is a 1-based place in listFasciaImages. The index and the picture are checked apart,
// because the index can move while the old picture stays.
TEST_F(MainWindowTest, ActivationLoadsTheChosenWallpaperAndKeepsItOnFailure) {
    const QString fascia = programFolder + "/Fascia";
    QDir().mkpath(fascia);
    // The lambda returns nothing because ASSERT_TRUE needs a void function; a failed save leaves
    // the lambda, not the test.
    auto picture = [&](const QString& name, QColor colour) {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(fascia + "/" + name));
    };
    picture("Blue.png", Qt::blue);
    picture("Green.png", Qt::green);
    // The file exists and is in the list but can't be read as an image, so this entry tests a
    // failed load and not a missing file.
    WriteOldFile(fascia + "/Broken.png", "not a picture");
    window->listFasciaImages = {"Blue.png", "Broken.png", "Green.png"};

    struct Case {
        const char* pointer;
        int index;           // FasciaImageIndex afterwards
        const char* picture; // picture shown afterwards (file name)
    };
    // Each row starts from the last one's result. "300" expects index 0 because the "0" row left
    // it there, and "-1" expects 7 because "7" did. Blue.png stays from the "1" row until the last
    // row loads Green.png, so moving a row changes what its neighbours should expect.
    const Case cases[] = {
        {"3", 3, "Green.png"},  {"1", 1, "Blue.png"},
        {"2", 2, "Blue.png"},                         // no picture: the previous one stays
        {"0", 0, "Blue.png"},                         // no entry selected
        {"300", 0, "Blue.png"},                       // outside 0 to 255: the index stays
        {"7", 7, "Blue.png"},                         // beyond the list
        {"-1", 7, "Blue.png"},  {"x", 0, "Blue.png"}, // not a number counts as 0
        {"3", 3, "Green.png"},
    };
    for (const Case& c : cases) {
        settings().FaciaImagePointer = QString::fromLatin1(c.pointer);
        window->Form_Activate();
        EXPECT_EQ(state().FasciaImageIndex, c.index) << c.pointer;
        EXPECT_EQ(window->imageFaciaB->PicturePath(), fascia + "/" + c.picture) << c.pointer;
    }
    // No Fascia pictures at all: nothing is shown and nothing fails.
    window->listFasciaImages.clear();
    settings().FaciaImagePointer = QStringLiteral("1");
    window->Form_Activate();
    // The index was 3 after the table, so it follows the setting even when the list has no entry
    // for it.
    EXPECT_EQ(state().FasciaImageIndex, 1);
}

// hasFocus() needs an active window, so the window is activated first. The focus is then put on
// another control, so that activation has to move it.
TEST_F(MainWindowTest, ActivationGivesTheFocusBoxTheFocus) {
    window->show();
    QApplication::setActiveWindow(window.get());
    window->comboFilterChoice->setFocus();
    window->Form_Activate();
    EXPECT_TRUE(window->txtFocus->hasFocus());
}

// The value 12 serves as a telltale: the activation handler turns it into 2, so its text shows
// whether the handler has run.
TEST_F(MainWindowTest, ActivationFromAnotherWindowOfTheProgramRunsTheHandler) {
    QWidget other;
    other.setGeometry(10, 10, 100, 100);
    window->show();
    other.show();
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
    // The first activation has to be processed before the telltale is set, or that activation
    // could change it.
    settings().AutoBackspace = QStringLiteral("12");
    QApplication::setActiveWindow(&other);
    QCoreApplication::processEvents();
    // Leaving for the other window must not run the handler; only coming back does.
    EXPECT_EQ(settings().AutoBackspace, QStringLiteral("12"));
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(settings().AutoBackspace, QStringLiteral("2"));

    // Coming back from another program does not count.
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
    settings().AutoBackspace = QStringLiteral("12");
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(settings().AutoBackspace, QStringLiteral("12"));
}

// During a job the handler forces the height: 1575 plus the title bar setting of 500 gives 2075,
// or 6480 - 1400 = 5080 with the video enlarged. Without a job, or with the guard set, it leaves
// the height alone.
TEST_F(MainWindowTest, ResizeKeepsTheMiniPlayerHeightDuringAJob) {
    window->show();
    const int fullHeight = 6480;
    settings().TitleBarHeight = QStringLiteral("500");
    struct Case {
        bool jobStarted;
        bool videoEnlarged;
        bool guardSet;
        int expectedTwips; // 0: the height stays
    };
    const Case cases[] = {
        {false, false, false, 0},
        {true, false, true, 0},
        {true, false, false, 1575 + 500},
        {true, true, false, 6480 - 1400},
    };
    for (const Case& c : cases) {
        // This runs before the row's own state is set, so JobStarted still has the last row's
        // value. The measured height is used only by the first two rows, both reached with no job
        // started; a "height stays" row placed after a job row would be measured during a job.
        window->SetHeightTwips(6480);
        const int before = OuterHeight();
        state().JobStarted = c.jobStarted;
        state().VideoEnlarged = c.videoEnlarged;
        state().ResizeInProgress = c.guardSet;
        window->Form_Resize();
        const int expected = c.expectedTwips ? c.expectedTwips : before;
        EXPECT_EQ(OuterHeight(), expected) << c.jobStarted << c.videoEnlarged << c.guardSet;
        // The handler must leave the guard as it found it: a guard set by someone else is not
        // cleared, and its own is released.
        EXPECT_EQ(state().ResizeInProgress, c.guardSet);
        state().ResizeInProgress = false;
    }
    // The job is ended first, because a resize during a job would bring the window back to the
    // mini player height.
    state().JobStarted = false;
    window->SetHeightTwips(6480);
    EXPECT_EQ(OuterHeight(), fullHeight);
}

// Here the handler is reached through the window's real resize and state events. The full height
// is set before the job starts, so it is still 6480 when the window is minimised; restoring it
// gives 1575 + 400 = 1975.
TEST_F(MainWindowTest, RestoringTheMinimisedWindowDuringAJobGivesTheMiniPlayerHeight) {
    window->show();
    settings().TitleBarHeight = QStringLiteral("400");
    window->SetHeightTwips(6480);
    state().JobStarted = true;
    window->showMinimized();
    EXPECT_EQ(OuterHeight(), 6480); // minimised: untouched
    window->showNormal();
    EXPECT_EQ(OuterHeight(), 1575 + 400);
    EXPECT_FALSE(state().ResizeInProgress);
}

// The address is opened only after a Yes and only if it is http or https. The box still appears
// for the other addresses, with the site in its text.
TEST_F(MainWindowTest, CheckForUpdatesAsksAndOpensOnlyAWebPageOnYes) {
    state().VersionText = QStringLiteral("Revision 7.2.0");
    struct Case {
        const char* site;
        DialogAnswer answer;
        const char* opened; // nullptr: nothing opened
    };
    // Upgrade.html is added with one slash between: the first site already ends in a slash and the
    // maker's site gets one. The last three rows answer Yes, so it is the address that stops them.
    const Case cases[] = {
        {"https://www.kelmor.example/", DialogAnswer::No, nullptr},
        {"https://www.kelmor.example/", DialogAnswer::Yes,
         "https://www.kelmor.example/Upgrade.html"},
        {"http://maker.example/updates", DialogAnswer::Yes,
         "http://maker.example/updates/Upgrade.html"},
        {"file:///etc/", DialogAnswer::Yes, nullptr},
        {"javascript:alert(1)", DialogAnswer::Yes, nullptr},
        {"", DialogAnswer::Yes, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        state().MakerWebSite = QString::fromLatin1(c.site);
        shell.openedUrls.clear();
        // The answer is set before the command because the box is shown and answered while the
        // command runs.
        dialogs.Answer(c.answer);
        ChooseMenuCommand(window->mnuCheckForUpdates);
        // An empty list ends the test here, since last() needs at least one entry.
        ASSERT_FALSE(dialogs.shown().isEmpty());
        const auto& box = dialogs.shown().last();
        EXPECT_EQ(box.title, QStringLiteral("Velmora - Updates"));
        EXPECT_EQ(box.text, QStringLiteral("This version of Velmora is:\n\rRevision 7.2.0\n\n\r"
                                           "Do you want to check for updates at ") +
                                QString::fromLatin1(c.site) + QStringLiteral("?"));
        EXPECT_EQ(box.buttons, DialogButtons::YesNo);
        EXPECT_EQ(box.icon, DialogIcon::Question);
        EXPECT_EQ(state().MsgAnswer, c.answer);
        if (c.opened) {
            ASSERT_EQ(shell.openedUrls.size(), 1);
            EXPECT_EQ(shell.openedUrls[0].toString(), QString::fromLatin1(c.opened));
        } else {
            EXPECT_TRUE(shell.openedUrls.isEmpty());
        }
    }
    EXPECT_TRUE(shell.started.isEmpty());
}

// The double-click acts only while panel 1 shows exactly the prompt. Empty text, a name, and the
// prompt with one space added all leave the setting and the height alone.
TEST_F(MainWindowTest, WallpaperDoubleClickStepsTheStatusBarHeightOnlyAfterThePrompt) {
    window->show();
    settings().TitleBarHeight = QStringLiteral("500");
    const int before = OuterHeight();
    for (const QString& text : {QString(), QStringLiteral("Smith"),
                                frmMain::kStatusBarHeightPrompt + QStringLiteral(" ")}) {
        window->SetStatusPanelText(1, text);
        emit window->imageFaciaB->DblClick();
        EXPECT_EQ(settings().TitleBarHeight, QStringLiteral("500"));
        EXPECT_EQ(OuterHeight(), before);
    }
    window->SetStatusPanelText(1, frmMain::kStatusBarHeightPrompt);
    emit window->imageFaciaB->DblClick();
    // One double-click takes the setting from 500 to 999 and applies it at once, giving 1575 + 999
    // = 2574 twips.
    EXPECT_EQ(settings().TitleBarHeight, QStringLiteral("999"));
    EXPECT_EQ(OuterHeight(), 1575 + 999);
}

// One save must reach three places: the settings in memory, the run state and the stored row. The
// title bar height goes to the row with it.
TEST_F(MainWindowTest, SavePlayerPositionStoresTheWindowPlace) {
    settings().TitleBarHeight = QStringLiteral("999");
    window->move(100, 50);
    ASSERT_TRUE(window->SavePlayerPosition());
    EXPECT_EQ(settings().PlayerLeft, QStringLiteral("1500"));
    EXPECT_EQ(settings().PlayerTop, QStringLiteral("750"));
    EXPECT_EQ(state().SavedMainLeft, QStringLiteral("1500"));
    EXPECT_EQ(state().SavedMainTop, QStringLiteral("750"));
    EXPECT_EQ(StoredField("PlayerLeft"), QStringLiteral("1500"));
    EXPECT_EQ(StoredField("PlayerTop"), QStringLiteral("750"));
    EXPECT_EQ(StoredField("TitleBarHeight"), QStringLiteral("999"));

    // Zero is a valid place and is stored like any other; only values below zero are refused.
    window->move(0, 0);
    ASSERT_TRUE(window->SavePlayerPosition());
    EXPECT_EQ(StoredField("PlayerLeft"), QStringLiteral("0"));
    EXPECT_EQ(StoredField("PlayerTop"), QStringLiteral("0"));
}

// One negative coordinate is enough to skip the whole save, yet the call still returns true, so
// the result doesn't tell whether anything was written.
TEST_F(MainWindowTest, SavePlayerPositionOffTheScreenEdgeWritesNothing) {
    // A good save first gives known values, 1500 and 750, that a wrong write would replace.
    window->move(100, 50);
    ASSERT_TRUE(window->SavePlayerPosition());
    for (QPoint place : {QPoint(-8, 40), QPoint(40, -1)}) {
        window->move(place);
        ASSERT_LT(qMin(window->LeftTwips(), window->TopTwips()), 0);
        // 450 differs from the stored height, so it would show up in the row if the title bar
        // height were written on its own.
        settings().TitleBarHeight = QStringLiteral("450");
        EXPECT_TRUE(window->SavePlayerPosition());
        EXPECT_EQ(settings().PlayerLeft, QStringLiteral("1500"));
        EXPECT_EQ(state().SavedMainLeft, QStringLiteral("1500"));
        EXPECT_EQ(state().SavedMainTop, QStringLiteral("750"));
        EXPECT_EQ(StoredField("PlayerLeft"), QStringLiteral("1500"));
        EXPECT_EQ(StoredField("PlayerTop"), QStringLiteral("750"));
        EXPECT_NE(StoredField("TitleBarHeight"), QStringLiteral("450"));
    }
}

// Resetting changes only the columns on the screen; the settings in memory and the stored widths
// must be the same afterwards.
TEST_F(MainWindowTest, ResetListColumnWidthsGivesTheDefaultsAndStoresNothing) {
    struct ListCase {
        QTreeWidget* list;
        std::span<const ListColumn> columns;
        QList<int> shown; // 1-based columns with a width
    };
    // Columns missing from these lists have a default width of 0 and so are hidden, such as column
    // 1 of the queue and columns 1, 2 and 13 of the completed list.
    const ListCase lists[] = {
        {window->listViewInQueue, AvailableListColumns(), {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {window->listViewCompleted,
         CompletedListColumns(),
         {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15}},
        {window->listViewImport, ImportListColumns(), {2, 3}},
    };
    // Every column gets an odd width first, hidden ones included, so a column the reset skipped
    // would be noticed.
    for (const ListCase& l : lists)
        for (int i = 0; i < l.list->columnCount(); ++i)
            l.list->header()->resizeSection(i, 77);
    // The snapshot is taken after the resizing above, so only changes made by the reset can show.
    const QStringList fields = GeneralSettings::FieldNames();
    QVariantList before;
    for (const QString& f : fields)
        before << settings().Value(f);
    const QString storedBefore = StoredField("SavedWidthQ") + StoredField("TranWidthC");

    window->ResetListColumnWidths();

    for (const ListCase& l : lists) {
        // Equal counts keep the index into the column table below within range.
        ASSERT_EQ(l.list->columnCount(), int(l.columns.size()));
        QList<int> shown;
        for (int i = 0; i < l.list->columnCount(); ++i) {
            EXPECT_EQ(l.list->header()->sectionSize(i),
                      TwipsToPixels(l.columns[size_t(i)].defaultWidth))
                << l.list->objectName().toStdString() << " column " << i + 1;
            if (l.list->header()->sectionSize(i) > 0) shown << i + 1;
        }
        EXPECT_EQ(shown, l.shown) << l.list->objectName().toStdString();
    }
    // The loop compares the window with the same table the defaults come from, so two widths are
    // also checked against fixed numbers. Sections count from 0: section 1 is column 2 and section
    // 11 is column 12.
    EXPECT_EQ(window->listViewInQueue->header()->sectionSize(1), TwipsToPixels(650));
    EXPECT_EQ(window->listViewCompleted->header()->sectionSize(11), TwipsToPixels(1300));
    for (int i = 0; i < fields.size(); ++i)
        EXPECT_EQ(settings().Value(fields[i]), before[i]) << fields[i].toStdString();
    EXPECT_EQ(StoredField("SavedWidthQ") + StoredField("TranWidthC"), storedBefore);
}

} // namespace
} // namespace velmora::test
