// The whole program as a user meets it at the keyboard, under a window
// manager: the real splash, main window, services and settings (the shipped
// ones, whose intake sweep runs every step: the FTP routing, the DSS
// auto-import with its own list refresh, the recorder queues), real pauses.
// A key goes where a typed one does: to the window that has the keys, which
// hands it to an open menu.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include "app/velmora_program.h"
#include "platform/core/clock.h"
#include "platform/ui/desktop_shell.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/main_window.h"
#include "support/program_run.h"
#include "support/scripted_dialogs.h"
#include "support/shipped_database.h"
#include "support/sql_files.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

QString Dictation(int number) {
    return QStringLiteral("%1 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav")
        .arg(number, 4, 10, QLatin1Char('0'));
}

class SeatTest : public ::testing::Test {
  protected:
    // The program folder as the install leaves it, three dictations in the
    // first source and a recording waiting in the DSS import folder (the
    // auto-import sends it on).
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(program + "/Shipped"));
        ASSERT_TRUE(QFile::copy(ShippedDatabaseFile(), program + "/Shipped/Velmora.mdb"));
        ASSERT_TRUE(SettingsDatabase::CreateFromShipped(program));
        for (const char* queue :
             {"/Files/PendingProcessing/dS2Queue", "/Files/PendingProcessing/eU2Queue",
              "/Files/PendingProcessing/dssQueue", "/Files/InQueue"})
            ASSERT_TRUE(QDir().mkpath(program + queue));
        for (int n = 1; n <= 3; ++n) {
            WriteSineWav(program + "/Files/InQueue/" + Dictation(n), 8000, 3000);
            MakeOld(program + "/Files/InQueue/" + Dictation(n));
        }
        WriteSineWav(program + "/Files/PendingProcessing/dssQueue/Memo.wav", 8000, 1000);
        MakeOld(program + "/Files/PendingProcessing/dssQueue/Memo.wav");
    }

    // Runs the program until it ends; `refreshed` runs after its first
    // refresh, `started` once its window exists. Its exit code (0 through
    // the exit's Yes). The desktop is recorded, not asked, unless `desktop`
    // is given. Any box fails the test unless `boxesExpected`.
    int Run(const ProgramStep& refreshed, Shell* desktop = nullptr,
            const ProgramStep& started = {}) {
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        int exitCode = -1;
        {
            SystemClock clock;
            RecordingShell recorded;
            MediaOutputs nullOutputs;
            nullOutputs.audio = QStringLiteral("null");
            nullOutputs.video = QStringLiteral("null");
            VelmoraProgram velmora(program, clock, dialogs, desktop ? *desktop : recorded,
                                   nullOutputs);
            exitCode = RunProgram(velmora, 240000, refreshed, started).exitCode;
        }
        qputenv("XDG_CONFIG_HOME", oldConfig);
        if (!boxesExpected)
            for (const auto& box : dialogs.shown())
                ADD_FAILURE() << "unexpected box: " << box.title.toStdString() << ": "
                              << box.text.toStdString();
        return exitCode;
    }

    // The window shown and given the keys, as the desktop gives them.
    static void TakeKeys(frmMain& window) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    }
    // A key typed: it goes to the window that has the keys.
    static void Type(frmMain& window, Qt::Key key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWindow* target = QGuiApplication::focusWindow();
        if (!target) target = window.windowHandle();
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }
    static bool ListLampYellow(const frmMain& window) {
        return window.shapeUpdateFileList->palette().color(QPalette::Window) == QColor(255, 255, 0);
    }
    // Runs `start` (a refresh) with `during` called on every turn of the
    // interface while it runs (every 5 ms); true when `during` said it was
    // done before the refresh ended.
    static bool DuringRefresh(frmMain& window, const std::function<void()>& start,
                              const std::function<bool()>& during) {
        bool done = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            if (!done) done = during();
        });
        poll.start(5);
        start();
        poll.stop();
        return done;
    }
    bool AllWorkMenus(const frmMain& window, bool on) const {
        for (QAction* menu : window.WorkMenus())
            if (menu->isEnabled() != on) return false;
        return true;
    }

    TempDrive drive;
    QTemporaryDir config;
    QString program = drive.ProgramFolder();
    ScriptedDialogs dialogs;
    bool boxesExpected = false;
};

// A menu opened by its key while the Available refresh runs stays open to
// its end: its items are off while the refresh runs, whatever its steps do
// (Up and Enter there choose nothing), and on after it, so Up and Enter
// choose File > Exit. No key meant for the menu reaches the list: no
// dictation opens.
TEST_F(SeatTest, AMenuOpenedInARefreshKeepsItsKeys) {
    int step = 0;
    bool openedDuring = false, openAtBuild = false, questionDuring = true, flagAtBuild = false;
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        TakeKeys(w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        const bool reached = DuringRefresh(
            w, [&] { w.mnuViewQueue->trigger(); },
            [&] {
                if (step == 0 && w.listViewInQueue->isHidden() && w.mnuFile->isEnabled()) {
                    Type(w, Qt::Key_F, Qt::AltModifier);
                    openedDuring = w.mnuFileMenu->isVisible();
                    step = 1;
                } else if (step == 1 && ListLampYellow(w)) {
                    // The import's list refresh is over; the build is next.
                    openAtBuild = w.mnuFileMenu->isVisible();
                    flagAtBuild = s.ListRefreshInProgress;
                    Type(w, Qt::Key_Up);
                    Type(w, Qt::Key_Return);
                    questionDuring = w.frameExit->isVisible();
                    return true;
                }
                return false;
            });
        EXPECT_TRUE(reached);
        EXPECT_TRUE(openedDuring);
        EXPECT_TRUE(openAtBuild);
        EXPECT_FALSE(questionDuring);
        // The import's own refresh cleared no flag of the outer one.
        EXPECT_TRUE(flagAtBuild);
        EXPECT_FALSE(s.ListRefreshInProgress);
        ASSERT_TRUE(w.mnuFileMenu->isVisible()) << "the refresh closed the menu";
        Type(w, Qt::Key_Up);
        Type(w, Qt::Key_Return);
        EXPECT_FALSE(w.mnuFileMenu->isVisible());
        EXPECT_TRUE(w.frameExit->isVisible());
        EXPECT_FALSE(s.JobStarted);
        EXPECT_TRUE(s.CurrentFileName.isEmpty());
        // Yes by its key ends the program.
        if (w.frameExit->isVisible()) Type(w, Qt::Key_Return);
    });
    EXPECT_EQ(exitCode, 0);
}

// The exit question asked for by keys (File > Exit) keeps them through a
// refresh that starts under it: the new-work announcement, whose timer runs
// on while the question shows, finds a new dictation and its Yes presses
// Refresh List (the sweep's DSS import with its own list refresh
// included). Through it and after it the menus stay off and Yes keeps the
// keys: Up and Down open nothing behind the question, Escape answers No;
// then File > Exit, Yes ends the program, all by keys.
TEST_F(SeatTest, TheExitQuestionKeepsItsKeysThroughARefreshUnderIt) {
    // Nothing new until the question shows: the first refresh imports
    // nothing, so the announcement's first ticks find the load's count.
    const QString memo = program + "/Files/PendingProcessing/dssQueue/Memo.wav";
    ASSERT_TRUE(QFile::remove(memo));
    Sql(SettingsDatabase::LivePath(program),
        "UPDATE GeneralSettings SET WorkWaitingAlertMode = 'A', NewDictationAlertInterval = '1'");
    boxesExpected = true;
    bool refreshUnderQuestion = false, menusOnUnderQuestion = false, keysLeftTheQuestion = false;
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        TakeKeys(w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        Type(w, Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(w.mnuFileMenu->isVisible());
        Type(w, Qt::Key_Up);
        Type(w, Qt::Key_Return);
        ASSERT_TRUE(w.frameExit->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), w.cmdExitYes);

        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &w, [&] {
            if (!s.ListRefreshInProgress || !w.frameExit->isVisible()) return;
            if (w.listViewInQueue->isHidden()) refreshUnderQuestion = true;
            if (!AllWorkMenus(w, false)) menusOnUnderQuestion = true;
            if (QApplication::focusWidget() != w.cmdExitYes) keysLeftTheQuestion = true;
        });
        watch.start(5);
        // New work arrives: a dictation in the source, a recording for the
        // DSS import. The announcement asks; Yes refreshes at once.
        WriteSineWav(memo, 8000, 1000);
        MakeOld(memo);
        WriteSineWav(program + "/Files/InQueue/" + Dictation(4), 8000, 3000);
        MakeOld(program + "/Files/InQueue/" + Dictation(4));
        dialogs.Answer(DialogAnswer::Yes);
        // The tick runs the whole refresh before it returns.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return dialogs.shown().size() == 1 && !s.ListRefreshInProgress; }, 120000));
        watch.stop();
        bool listed = false;
        for (int i = 0; i < w.listViewInQueue->topLevelItemCount(); ++i)
            listed = listed || w.listViewInQueue->topLevelItem(i)->text(11) == Dictation(4);
        EXPECT_TRUE(listed) << "the refresh did not run";
        EXPECT_TRUE(refreshUnderQuestion);
        EXPECT_FALSE(menusOnUnderQuestion);
        EXPECT_FALSE(keysLeftTheQuestion);

        ASSERT_TRUE(w.frameExit->isVisible());
        EXPECT_TRUE(AllWorkMenus(w, false));
        EXPECT_EQ(QApplication::focusWidget(), w.cmdExitYes);
        const int selected = s.AvailableSelectedIndex;
        Type(w, Qt::Key_Up);
        Type(w, Qt::Key_Down);
        EXPECT_EQ(s.AvailableSelectedIndex, selected);
        EXPECT_FALSE(s.JobStarted);
        Type(w, Qt::Key_Escape);
        EXPECT_FALSE(w.frameExit->isVisible());
        EXPECT_TRUE(AllWorkMenus(w, true));
        EXPECT_FALSE(s.JobStarted);
        Type(w, Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(w.mnuFileMenu->isVisible());
        Type(w, Qt::Key_Up);
        Type(w, Qt::Key_Return);
        ASSERT_TRUE(w.frameExit->isVisible());
        Type(w, Qt::Key_Return);
    });
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - New Dictation");
}

// While a refresh shows the hourglass (a long operation), asking to exit
// shows no question and ends nothing: the close box in the first refresh
// and in Refresh List, File > Exit by keys in the Available menu's first
// pause. Each refresh ends as usual, and afterwards File > Exit asks.
TEST_F(SeatTest, NoExitQuestionWhileARefreshRuns) {
    bool closedInFirst = false, questionInFirst = false;
    QTimer firstWatch;
    const auto started = [&](VelmoraProgram& velmora, frmMain& w) {
        RunState& s = velmora.Context().runState;
        QObject::connect(&firstWatch, &QTimer::timeout, &w, [&, s = &s, w = &w] {
            if (!w->frameExit->isHidden()) questionInFirst = true;
            if (closedInFirst || !s->ListRefreshInProgress ||
                w->frameQueueRefreshProgress->isHidden() || !w->listViewInQueue->isHidden())
                return;
            closedInFirst = true;
            w->close();
        });
        firstWatch.start(5);
    };
    const int exitCode = Run(
        [&](VelmoraProgram& velmora, frmMain& w) {
            firstWatch.stop();
            EXPECT_TRUE(closedInFirst);
            EXPECT_FALSE(questionInFirst);
            EXPECT_TRUE(w.frameExit->isHidden());
            // A question shown in error is answered No: each row tells alone.
            if (!w.frameExit->isHidden()) w.cmdExitNo->click();
            TakeKeys(w);
            if (::testing::Test::HasFatalFailure()) return;
            RunState& s = velmora.Context().runState;
            const struct {
                const char* name;
                std::function<void()> start;
                std::function<bool()> when;
                std::function<void()> ask;
            } rows[] = {
                {"close box in Refresh List", [&] { w.cmdUpdateFileList->click(); },
                 [&] { return w.listViewInQueue->isHidden(); }, [&] { w.close(); }},
                {"File > Exit in the Available menu", [&] { w.mnuViewQueue->trigger(); },
                 [&] { return w.listViewInQueue->isHidden() && w.mnuFile->isEnabled(); },
                 [&] {
                     Type(w, Qt::Key_F, Qt::AltModifier);
                     Type(w, Qt::Key_Up);
                     Type(w, Qt::Key_Return);
                 }},
            };
            for (const auto& r : rows) {
                SCOPED_TRACE(r.name);
                bool asked = false, question = false;
                DuringRefresh(w, r.start, [&] {
                    if (!asked && r.when()) {
                        r.ask();
                        asked = true;
                    }
                    if (!w.frameExit->isHidden()) question = true;
                    return false;
                });
                EXPECT_TRUE(asked);
                EXPECT_FALSE(question);
                EXPECT_TRUE(w.frameExit->isHidden());
                EXPECT_FALSE(w.mnuFileMenu->isVisible());
                EXPECT_FALSE(s.ListRefreshInProgress);
                EXPECT_FALSE(w.listViewInQueue->isHidden());
                EXPECT_TRUE(AllWorkMenus(w, true));
                if (!w.frameExit->isHidden()) w.cmdExitNo->click();
            }
            // The arrow back: File > Exit asks, Yes ends the program.
            Type(w, Qt::Key_F, Qt::AltModifier);
            ASSERT_TRUE(w.mnuFileMenu->isVisible());
            Type(w, Qt::Key_Up);
            Type(w, Qt::Key_Return);
            ASSERT_TRUE(w.frameExit->isVisible());
            Type(w, Qt::Key_Return);
        },
        nullptr, started);
    EXPECT_EQ(exitCode, 0);
}

// On a desktop whose opener (xdg-open) is there but finds nothing to open
// with, Documents and Check for Updates each say so in a box once the
// opener has ended with its failure (3, "no method available").
TEST_F(SeatTest, WhatTheOpenerCannotOpenIsTold) {
    QTemporaryDir bin;
    QFile opener(bin.path() + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(
        "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    boxesExpected = true;
    DesktopShell desktop;
    const int exitCode = Run(
        [&](VelmoraProgram&, frmMain& w) {
            TakeKeys(w);
            if (::testing::Test::HasFatalFailure()) return;
            w.mnuDocuments->trigger();
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.shown().size() == 1; }, 60000));
            dialogs.Answer(DialogAnswer::Yes);
            w.mnuCheckForUpdates->trigger();
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.shown().size() == 3; }, 60000));
            TakeKeys(w);
            Type(w, Qt::Key_F, Qt::AltModifier);
            Type(w, Qt::Key_Up);
            Type(w, Qt::Key_Return);
            if (w.frameExit->isVisible()) Type(w, Qt::Key_Return);
        },
        &desktop);
    qputenv("PATH", oldPath);
    EXPECT_EQ(exitCode, 0);
    const QList<ScriptedDialogs::Shown>& boxes = dialogs.shown();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].title, "Velmora - Documents");
    EXPECT_TRUE(boxes[0].text.endsWith(
        "could not be opened.\n\n\rNo program that shows folders was found on this computer."))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].title, "Velmora - Updates"); // the question
    EXPECT_EQ(boxes[2].title, "Velmora - Updates");
    EXPECT_TRUE(boxes[2].text.endsWith(
        "could not be opened.\n\n\rNo web browser was found on this computer."))
        << boxes[2].text.toStdString();
}

} // namespace
} // namespace velmora::test
