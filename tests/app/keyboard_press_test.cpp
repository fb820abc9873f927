// What the keys do once a control is reached: the menu bar's keyboard mode
// is seen, Enter presses a focused button, Escape answers No and closes the
// About box, the FTP profile bar and the folder-order arrows step by the
// arrow keys, and a page chosen on the tabs keeps the arrows there. The
// real windows on the offscreen platform, keys sent where the focus is.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

#include "config/ui/pages/cross_reference_frame.h"
#include "config/ui/pages/work_filters_page.h"
#include "ftp/ftp_profiles.h"
#include "ftp/send_to.h"
#include "ftp/ui/send_to_controls.h"
#include "keyboard_window_fixture.h"
#include "platform/media/movie_player.h"
#include "shell/about_box_window.h"
#include "support/menu_command.h"

namespace velmora::test {
namespace {

class KeyboardPressTest : public KeyboardWindowTest {
  protected:
    // The About box has no parent and reads the test's settings: it goes
    // with the test.
    void TearDown() override {
        QList<QPointer<AboutBoxWindow>> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* about = qobject_cast<AboutBoxWindow*>(w)) boxes << about;
        for (const QPointer<AboutBoxWindow>& about : boxes)
            delete about.data();
        KeyboardWindowTest::TearDown();
    }
    // What the bar shows of its first item.
    static QImage FirstItem(QMenuBar* bar) {
        return bar->grab(bar->actionGeometry(bar->actions().first())).toImage();
    }
    // A key goes where a typed one does: to the open menu, else where the
    // focus is.
    void PressWhereTheKeysGo(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::activePopupWidget();
        if (!target) target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }
    // A refresh of the Available list during which the user opens the File
    // menu by Alt+F in its first pause and, in its second, with the menu
    // open, does what `atSecondPause` does (the hook stays for the rest of
    // the test). The pauses the refresh made.
    int RefreshWithFileMenuOpened(std::function<void()> atSecondPause) {
        auto pause = std::make_shared<int>(0);
        services->pause = [this, pause, atSecondPause](double) {
            ++*pause;
            QCoreApplication::processEvents();
            if (*pause == 1) PressWhereTheKeysGo(Qt::Key_F, Qt::AltModifier);
            if (*pause == 2) {
                EXPECT_TRUE(window->mnuFileMenu->isVisible());
                atSecondPause();
            }
        };
        ChooseMenuCommand(window->mnuViewQueue);
        return *pause;
    }
    AboutBoxWindow* OpenAboutBox() {
        AboutBoxWindow* about = ShowAboutBox(settings(), state(), dialogs, shell, window.get());
        Activate(about);
        return about;
    }
};

// Alt and F10 light the bar's first item where the user can see it, in the
// main window, the settings dialog and the About box; Escape puts it out.
TEST_F(KeyboardPressTest, MenuBarKeyboardModeIsDrawn) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    frmConfiguration& dialog = OpenSettingsDialog();
    const QPointer<AboutBoxWindow> about = OpenAboutBox();
    ASSERT_TRUE(about);
    const struct {
        const char* name;
        QMainWindow* window;
    } windows[] = {
        {"main window", window.get()},
        {"settings dialog", &dialog},
        {"About box", about.data()},
    };
    for (const auto& w : windows) {
        QMenuBar* bar = w.window->menuBar();
        for (const Qt::Key key : {Qt::Key_Alt, Qt::Key_F10}) {
            SCOPED_TRACE(std::string(w.name) + (key == Qt::Key_Alt ? " Alt" : " F10"));
            Activate(w.window);
            const QImage idle = FirstItem(bar);
            if (key == Qt::Key_Alt)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                            : w.window,
                                key, Qt::AltModifier);
            else
                QTest::keyClick(
                    QApplication::focusWidget() ? QApplication::focusWidget() : w.window, key);
            QCoreApplication::processEvents();
            ASSERT_EQ(bar->activeAction(), bar->actions().first());
            EXPECT_NE(FirstItem(bar), idle);
            Press(Qt::Key_Escape);
            EXPECT_EQ(bar->activeAction(), nullptr);
            EXPECT_EQ(FirstItem(bar), idle);
            EXPECT_TRUE(w.window->isVisible());
        }
    }
}

// Escape closes the About box, as its Close does.
TEST_F(KeyboardPressTest, EscapeClosesTheAboutBox) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    const QPointer<AboutBoxWindow> about = OpenAboutBox();
    ASSERT_TRUE(about && about->isVisible());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about.data(),
                    Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!about || !about->isVisible());
}

// Enter and keypad Enter press the focused button of the main window and
// the settings dialog, a small Clear included, as Space does.
TEST_F(KeyboardPressTest, EnterPressesTheFocusedButton) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    frmConfiguration& dialog = OpenSettingsDialog();
    dialog.tabConfiguration->setCurrentIndex(3);
    QCoreApplication::processEvents();
    auto* test = dialog.findChild<QPushButton*>(QStringLiteral("cmdTestFtpDestination"));
    ASSERT_NE(test, nullptr);
    const struct {
        const char* name;
        QMainWindow* top;
        QAbstractButton* button;
        int page;
    } buttons[] = {
        {"Refresh List", window.get(), window->cmdUpdateFileList, 3},
        {"Test Connection", &dialog, test, 3},
        // A small tool button: its question is answered No.
        {"Work Clear", &dialog, dialog.crossReferences->cmdWorkClear, 0},
    };
    for (const auto& b : buttons) {
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier)},
              std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)},
              std::pair{Qt::Key_Space, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
            SCOPED_TRACE(std::string(b.name) + " " + QKeySequence(key).toString().toStdString());
            dialog.tabConfiguration->setCurrentIndex(b.page);
            Activate(b.top);
            b.button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(b.button->hasFocus());
            if (b.button == dialog.crossReferences->cmdWorkClear) dialogs.Answer(DialogAnswer::No);
            QSignalSpy clicked(b.button, &QAbstractButton::clicked);
            Press(key, modifiers);
            EXPECT_EQ(clicked.count(), 1);
        }
    }
}

// The exit question from the keyboard: Enter and keypad Enter press the
// focused button, Escape answers No; while it shows, Alt+F lights no File
// menu (the menus are off).
TEST_F(KeyboardPressTest, ExitQuestionAnswersEnterAndEscape) {
    Exit();
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    QMenuBar* bar = window->menuBar();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool toNo;
    } answers[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
        {"Escape on No", Qt::Key_Escape, Qt::NoModifier, true},
        {"Enter on No", Qt::Key_Return, Qt::NoModifier, true},
        {"keypad Enter on No", Qt::Key_Enter, Qt::KeypadModifier, true},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        ChooseMenuCommand(window->mnuExit);
        ASSERT_TRUE(window->frameExit->isVisible());
        ASSERT_TRUE(window->cmdExitYes->hasFocus());
        Press(Qt::Key_F, Qt::AltModifier);
        EXPECT_NE(bar->activeAction(), window->mnuFile);
        EXPECT_FALSE(window->mnuFileMenu->isVisible());
        if (bar->activeAction()) Press(Qt::Key_Escape);
        window->cmdExitYes->setFocus(Qt::OtherFocusReason);
        if (a.toNo) Press(Qt::Key_Tab);
        ASSERT_EQ(window->cmdExitNo->hasFocus(), a.toNo);
        Press(a.key, a.modifiers);
        EXPECT_FALSE(window->frameExit->isVisible());
        EXPECT_EQ(ends, 0);
        EXPECT_TRUE(window->mnuFile->isEnabled());
    }
    SCOPED_TRACE("keypad Enter on Yes");
    ChooseMenuCommand(window->mnuExit);
    ASSERT_TRUE(window->cmdExitYes->hasFocus());
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(ends, 1);
}

// A menu opened while the Available refresh runs keeps the keys typed for
// it: its items are off while the refresh runs (Up, Enter then do
// nothing), and after it Up, Enter choose File > Exit, whose question
// shows. No key meant for the menu reaches the list: no dictation opens.
TEST_F(KeyboardPressTest, AMenuOpenedInARefreshKeepsItsKeys) {
    Exit();
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    MoviePlayer* player = services->player->Player();
    const QString openBefore = player->MediaFile();
    bool exitDuring = true;
    const int pauses = RefreshWithFileMenuOpened([&] {
        PressWhereTheKeysGo(Qt::Key_Up);
        PressWhereTheKeysGo(Qt::Key_Return);
        exitDuring = window->frameExit->isVisible();
    });
    ASSERT_GE(pauses, 2);
    EXPECT_FALSE(exitDuring);
    EXPECT_TRUE(window->mnuFileMenu->isVisible());
    PressWhereTheKeysGo(Qt::Key_Up);
    PressWhereTheKeysGo(Qt::Key_Return);
    EXPECT_FALSE(window->mnuFileMenu->isVisible());
    EXPECT_TRUE(window->frameExit->isVisible());
    EXPECT_FALSE(state().JobStarted);
    EXPECT_EQ(state().AvailableSelectedIndex, 0);
    EXPECT_EQ(player->MediaFile(), openBefore);
    EXPECT_EQ(ends, 0);
    if (window->frameExit->isVisible()) window->cmdExitNo->click();
    for (QAction* menu : window->WorkMenus())
        EXPECT_TRUE(menu->isEnabled()) << menu->objectName().toStdString();
}

// A menu the user closes while the refresh runs hands its entry the state
// the refresh asked: File is off until the refresh ends, then on with all
// its items, so Alt+F, Up, Enter choose Exit.
TEST_F(KeyboardPressTest, AMenuClosedInARefreshTakesTheRefreshsState) {
    Exit();
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    bool fileOnAfterEscape = true;
    const int pauses = RefreshWithFileMenuOpened([&] {
        PressWhereTheKeysGo(Qt::Key_Escape);
        if (window->menuBar()->activeAction()) PressWhereTheKeysGo(Qt::Key_Escape);
        fileOnAfterEscape = window->mnuFile->isEnabled();
    });
    ASSERT_GE(pauses, 2);
    EXPECT_FALSE(fileOnAfterEscape);
    EXPECT_TRUE(window->mnuFile->isEnabled());
    window->FocusBox();
    PressWhereTheKeysGo(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(window->mnuFileMenu->isVisible());
    for (QAction* item : window->mnuFileMenu->actions())
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    PressWhereTheKeysGo(Qt::Key_Up);
    PressWhereTheKeysGo(Qt::Key_Return);
    EXPECT_TRUE(window->frameExit->isVisible());
    EXPECT_FALSE(state().JobStarted);
    if (window->frameExit->isVisible()) window->cmdExitNo->click();
}

// A dictation chosen by the keys and sent on by Send To leaves the list:
// Play goes off with it, and a press on it opens nothing and tells nothing
// (the file is not "in use by another user": it is gone). Copy To keeps the
// dictation listed, and Play with it.
TEST_F(KeyboardPressTest, PlayGoesOffWithTheDictationSent) {
    const QString destination = SendToRootFolder() + QStringLiteral("/Office");
    ASSERT_TRUE(QDir().mkpath(destination));
    services->sendTo->LoadSendToDestinations();
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    for (const int index : {1, 0}) {
        SCOPED_TRACE(index == 0 ? "Send To" : "Copy To");
        window->FocusBox();
        Press(Qt::Key_Down);
        const QString chosen = state().CurrentFileName;
        ASSERT_FALSE(chosen.isEmpty());
        ASSERT_TRUE(window->cmdPlay->isEnabled());
        const qsizetype boxes = dialogs.shown().size();
        dialogs.Answer(DialogAnswer::Yes);
        window->cmdUploadTo[index]->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.shown().size(), boxes + 1);
        ASSERT_TRUE(Exists(destination + u'/' + chosen));
        EXPECT_EQ(window->cmdPlay->isEnabled(), index == 1);
        EXPECT_FALSE(window->cmdComplete->isEnabled());
        if (index == 1) continue;
        EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 2);
        window->cmdPlay->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.shown().size(), boxes + 1);
        EXPECT_FALSE(state().JobStarted);
        EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 2);
    }
}

// Send To and Copy To clicked with the mouse, a file of the chosen
// dictation's name already in the destination: a box names the file and the
// folder; nothing moves, the dictation stays listed and current, and the
// file in the destination keeps its own content.
TEST_F(KeyboardPressTest, AFileOfThatNameInTheDestinationIsTold) {
    const QString destination = SendToRootFolder() + QStringLiteral("/Office");
    ASSERT_TRUE(QDir().mkpath(destination));
    services->sendTo->LoadSendToDestinations();
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    window->FocusBox();
    Press(Qt::Key_Down);
    const QString chosen = state().CurrentFileName;
    ASSERT_FALSE(chosen.isEmpty());
    const QString source = state().ActiveSourceFolder + chosen;
    const QByteArray content = ReadAll(source);
    WriteOldFile(destination + u'/' + chosen, QByteArray("earlier"));
    for (const int index : {0, 1}) {
        SCOPED_TRACE(index == 0 ? "Send To" : "Copy To");
        QPushButton* button = window->cmdUploadTo[index];
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        const qsizetype boxes = dialogs.shown().size();
        dialogs.Answer(DialogAnswer::Yes);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.shown().size(), boxes + 2);
        const ScriptedDialogs::Shown& told = dialogs.shown().last();
        EXPECT_TRUE(told.title.endsWith(index == 0 ? QStringLiteral(" - Send To FTP Folder")
                                                   : QStringLiteral(" - Copy To FTP Folder")));
        EXPECT_TRUE(told.text.contains(QStringLiteral("File: ") + chosen))
            << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QStringLiteral("FTP Folder: ") +
                                       QDir::toNativeSeparators(destination)))
            << told.text.toStdString();
        EXPECT_EQ(ReadAll(source), content);
        EXPECT_EQ(ReadAll(destination + u'/' + chosen), QByteArray("earlier"));
        EXPECT_EQ(state().CurrentFileName, chosen);
        EXPECT_EQ(window->listViewInQueue->topLevelItemCount(), 3);
    }
}

// The bar that chooses FTP profiles 2 to 25 steps by the arrow keys and
// keeps the focus; each step shows its profile.
TEST_F(KeyboardPressTest, FtpProfileBarStepsByKeys) {
    frmConfiguration& dialog = OpenSettingsDialog();
    Activate(&dialog);
    dialog.tabConfiguration->setCurrentIndex(3);
    QCoreApplication::processEvents();
    auto* bar = dialog.findChild<QScrollBar*>(QStringLiteral("scrollFTPfolder"));
    auto* caption = dialog.findChild<QLabel*>(QStringLiteral("lblFTPFolderNumber"));
    ASSERT_TRUE(bar && caption);
    bar->setValue(10);
    bar->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(bar->hasFocus());
    const struct {
        Qt::Key key;
        int folder;
    } steps[] = {{Qt::Key_Right, 2},
                 {Qt::Key_Right, 3},
                 {Qt::Key_End, 25},
                 {Qt::Key_Left, 24},
                 {Qt::Key_Home, 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.folder);
        Press(s.key);
        EXPECT_EQ(bar->value(), s.folder + 9);
        EXPECT_EQ(caption->text(), QStringLiteral("FTP Folder %1").arg(s.folder));
        EXPECT_TRUE(bar->hasFocus());
    }
}

// The Download view's folder-order arrows: Up and Down move the chosen
// folder within the list and it stays chosen.
TEST_F(KeyboardPressTest, FolderOrderArrowsMoveTheFolderByKeys) {
    for (int k = 1; k <= 3; ++k) {
        FtpProfile p;
        p.FtpServerName = QStringLiteral("Office %1").arg(k);
        ASSERT_TRUE(FtpProfiles(context->database).Write(k, p));
    }
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    ChooseMenuCommand(window->mnuViewFtp);
    QCoreApplication::processEvents();
    QComboBox* folders = window->comboFtpServerNames;
    ASSERT_GE(folders->count(), 3);
    folders->setCurrentIndex(1);
    ASSERT_EQ(folders->currentText(), QStringLiteral("Office 2"));
    window->UpDownFTPFolderRecall->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(window->UpDownFTPFolderRecall->hasFocus());
    Press(Qt::Key_Down);
    EXPECT_EQ(folders->itemText(2), QStringLiteral("Office 2"));
    EXPECT_EQ(folders->currentText(), QStringLiteral("Office 2"));
    EXPECT_TRUE(window->UpDownFTPFolderRecall->hasFocus());
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    EXPECT_EQ(folders->itemText(0), QStringLiteral("Office 2"));
    EXPECT_EQ(folders->currentIndex(), 0);
}

// The locked Work Filter combo opens its list with Alt+Down; Escape shuts
// the list and leaves the dialog open.
TEST_F(KeyboardPressTest, LockedWorkFilterComboOpensWithAltDown) {
    frmConfiguration& dialog = OpenSettingsDialog();
    Activate(&dialog);
    dialog.tabConfiguration->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QComboBox* combo = dialog.workFilters->comboFilterRecall;
    combo->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(combo->hasFocus());
    Press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    QSignalSpy closed(dialog.mnuClose, &QAction::triggered);
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
}

// The name box over each cross-reference list is the pair's one stop: a
// name typed there is stored, and F4 or Alt+Down opens the list under it
// (Escape shuts it and the box has the keys again); the number combo under
// its box takes the arrow keys.
TEST_F(KeyboardPressTest, ACrossReferenceBoxOpensTheListUnderIt) {
    frmConfiguration& dialog = OpenSettingsDialog();
    Activate(&dialog);
    dialog.tabConfiguration->setCurrentIndex(0);
    QCoreApplication::processEvents();
    CrossReferenceFrame& x = *dialog.crossReferences;
    x.comboWorkXRefNumericSorter->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(x.comboWorkXRefNumericSorter->hasFocus());
    Press(Qt::Key_Down);
    EXPECT_EQ(x.comboWorkXRefNumericSorter->currentIndex(), 1);
    EXPECT_EQ(x.txtWorkXRefNumericSorter->text(), "1");
    const struct {
        const char* name;
        QLineEdit* box;
        QComboBox* list;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } pairs[] = {
        {"Work F4", x.txtWorkXRef, x.comboWorkCrossRef, Qt::Key_F4, Qt::NoModifier},
        {"Dept Alt+Down", x.txtDeptXRef, x.comboDeptCrossRef, Qt::Key_Down, Qt::AltModifier},
        // The list's own arrow clicked with the mouse.
        {"Work click", x.txtWorkXRef, x.comboWorkCrossRef, Qt::Key_unknown, Qt::NoModifier},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        p.box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(p.box->hasFocus());
        p.box->selectAll();
        QTest::keyClicks(p.box, QStringLiteral("Letters"));
        if (p.key == Qt::Key_unknown)
            QTest::mouseClick(p.list, Qt::LeftButton, {},
                              QPoint(p.list->width() - 5, p.list->height() / 2));
        else
            Press(p.key, p.modifiers);
        ASSERT_TRUE(p.list->view()->isVisible());
        EXPECT_EQ(p.list->itemText(1), "Letters"); // stored before the list opened
        QTest::keyClick(p.list->view(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(p.list->view()->isVisible());
        EXPECT_TRUE(dialog.isVisible());
    }
}

// A page chosen by the arrow keys on the tabs leaves the keys on the tabs,
// WORK FILTERS included, so the next arrow goes on to the next page.
TEST_F(KeyboardPressTest, TabsKeepTheArrowsAcrossThePages) {
    frmConfiguration& dialog = OpenSettingsDialog();
    Activate(&dialog);
    dialog.tabConfiguration->setCurrentIndex(0);
    dialog.tabConfiguration->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(dialog.tabConfiguration->hasFocus());
    for (const auto& [key, page] :
         {std::pair{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_Left, 0}}) {
        SCOPED_TRACE(page);
        Press(key);
        EXPECT_EQ(dialog.tabConfiguration->currentIndex(), page);
        EXPECT_TRUE(dialog.tabConfiguration->hasFocus())
            << QApplication::focusWidget()->objectName().toStdString();
    }
}

} // namespace
} // namespace velmora::test
