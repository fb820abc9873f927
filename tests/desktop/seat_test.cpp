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
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/velmora_program.h"
#include "pedalreader/pedal_exchange_files.h"
#include "platform/core/clock.h"
#include "platform/media/movie_player.h"
#include "platform/ui/desktop_shell.h"
#include "platform/ui/qt_dialogs.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/main_window.h"
#include "support/program_run.h"
#include "support/scripted_dialogs.h"
#include "support/shipped_database.h"
#include "support/sql_files.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"

#include "seat_fixture.h"

namespace velmora::test {
namespace {

// The Available refresh chosen by keys through the bar (F10, Right, Enter):
// the bar lets the key go before the refresh starts, and a menu opened by
// its key while the refresh runs stays open to its end: its items are off
// while the refresh runs, whatever its steps do (Up and Enter there choose
// nothing), and on after it, so Up and Enter choose File > Exit. No key
// meant for the menu reaches the list: no dictation opens.
TEST_F(SeatTest, AMenuOpenedInARefreshKeepsItsKeys) {
    int step = 0;
    bool barLetGo = false, openedDuring = false, openAtBuild = false, questionDuring = true,
         flagAtBuild = false;
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        TakeKeys(w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        const bool reached = DuringRefresh(
            s, [&] { ChooseFromBar(w, w.mnuViewQueue); },
            [&] {
                if (step == 0) {
                    barLetGo = BarLetGo(w);
                    step = 1;
                }
                if (step == 1 && w.listViewInQueue->isHidden() && w.mnuFile->isEnabled()) {
                    Type(w, Qt::Key_F, Qt::AltModifier);
                    openedDuring = w.mnuFileMenu->isVisible();
                    step = 2;
                } else if (step == 2 && ListLampYellow(w)) {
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
        EXPECT_TRUE(barLetGo) << "the refresh ran inside the bar's handling of Enter";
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

// Every command that refreshes a list, chosen as the user chooses it (by
// keys through the bar, by the mouse, the Refresh List button by its key),
// starts once the bar has let that key or click go: while the command runs
// the bar lights no entry and holds no keys. A menu opened by its key
// meanwhile (the Available menu leaves the menus on for its first pause)
// stays open after the command, and Up and Enter act on it; where the
// command has the menus off, that key opens nothing and reaches nothing
// behind them, and the menu opens by its key afterwards. Either way Up and
// Enter choose File > Exit and no dictation opens; Escape answers No.
TEST_F(SeatTest, ARefreshChosenByKeysOrTheMouseStartsOnceTheBarLetsGo) {
    // A dictation on removable media, for Import.
    const QString media = drive.Path(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(media));
    const QString chosen = media + u'/' + Dictation(5);
    WriteSineWav(chosen, 8000, 3000);
    MakeOld(chosen);
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        TakeKeys(w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        const struct {
            const char* name;
            std::function<void()> choose;
            // The bar lights the entry under the pointer while it is there.
            bool byKeys;
            // The command leaves the menus on for a while after it starts.
            bool menusOnAtFirst;
        } rows[] = {
            {"Available by keys", [&] { ChooseFromBar(w, w.mnuViewQueue); }, true, true},
            {"Available by the mouse", [&] { ClickOnBar(w, w.mnuViewQueue); }, false, true},
            {"Completed by keys", [&] { ChooseFromBar(w, w.mnuViewCompleted); }, true, false},
            {"Import by keys",
             [&] {
                 dialogs.AnswerFile(chosen);
                 ChooseFromBar(w, w.mnuImportWork);
             },
             true, false},
            {"Refresh List by its key",
             [&] {
                 w.cmdUpdateFileList->setFocus(Qt::TabFocusReason);
                 Type(w, Qt::Key_Return);
             },
             true, false},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            bool first = true, barLetGo = true, typed = false, opened = false;
            DuringRefresh(s, r.choose, [&] {
                if (first && r.byKeys) barLetGo = BarLetGo(w);
                first = false;
                if (r.menusOnAtFirst && !w.mnuFile->isEnabled()) return false;
                Type(w, Qt::Key_F, Qt::AltModifier);
                typed = true;
                opened = w.mnuFileMenu->isVisible();
                return true;
            });
            EXPECT_TRUE(typed);
            EXPECT_TRUE(barLetGo) << "the command ran inside the bar's handling of its key";
            EXPECT_EQ(opened, r.menusOnAtFirst);
            EXPECT_FALSE(s.ListRefreshInProgress);
            EXPECT_FALSE(s.JobStarted);
            if (opened) {
                EXPECT_TRUE(w.mnuFileMenu->isVisible()) << "the command closed the menu";
            }
            EXPECT_TRUE(AllWorkMenus(w, true));
            // The next rows go on from a menu opened now.
            if (!w.mnuFileMenu->isVisible()) Type(w, Qt::Key_F, Qt::AltModifier);
            ASSERT_TRUE(w.mnuFileMenu->isVisible());
            Type(w, Qt::Key_Up);
            Type(w, Qt::Key_Return);
            EXPECT_TRUE(w.frameExit->isVisible());
            EXPECT_FALSE(s.JobStarted);
            Type(w, Qt::Key_Escape);
            ASSERT_FALSE(w.frameExit->isVisible());
        }
        bool imported = false;
        for (int i = 0; i < w.listViewInQueue->topLevelItemCount(); ++i)
            imported = imported || w.listViewInQueue->topLevelItem(i)->text(11) == Dictation(5);
        EXPECT_TRUE(imported) << "the import did not run";
        ChooseFromFileMenu(w, w.mnuExit);
        ASSERT_TRUE(w.frameExit->isVisible());
        Type(w, Qt::Key_Return);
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

// While a refresh shows the hourglass (a long operation), the close box
// shows no question and ends nothing, in the first refresh and in Refresh
// List. File > Exit chosen by keys in the Available menu's first pause is
// not dropped: it runs once that command has ended, and the question shows
// then, never during the refresh. Each refresh ends as usual, and
// afterwards File > Exit asks.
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
                // The question shows once the refresh has ended.
                bool askedAfter;
            } rows[] = {
                {"close box in Refresh List", [&] { w.cmdUpdateFileList->click(); },
                 [&] { return w.listViewInQueue->isHidden(); }, [&] { w.close(); }, false},
                {"File > Exit in the Available menu", [&] { ChooseFromBar(w, w.mnuViewQueue); },
                 [&] { return w.listViewInQueue->isHidden() && w.mnuFile->isEnabled(); },
                 [&] {
                     Type(w, Qt::Key_F, Qt::AltModifier);
                     Type(w, Qt::Key_Up);
                     Type(w, Qt::Key_Return);
                 },
                 true},
            };
            for (const auto& r : rows) {
                SCOPED_TRACE(r.name);
                bool asked = false, question = false;
                DuringRefresh(s, r.start, [&] {
                    if (!asked && r.when()) {
                        r.ask();
                        asked = true;
                    }
                    if (!w.frameExit->isHidden()) question = true;
                    return false;
                });
                EXPECT_TRUE(asked);
                EXPECT_FALSE(question);
                EXPECT_FALSE(w.mnuFileMenu->isVisible());
                EXPECT_FALSE(s.ListRefreshInProgress);
                EXPECT_FALSE(w.listViewInQueue->isHidden());
                if (r.askedAfter) {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameExit->isVisible(); }, 30000))
                        << "the exit chosen during the refresh was dropped";
                    EXPECT_TRUE(AllWorkMenus(w, false));
                    Type(w, Qt::Key_Escape);
                }
                EXPECT_TRUE(w.frameExit->isHidden());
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

// Menu commands typed at once, faster than the program runs them, as a
// practised user types: each runs after the one before it has ended, in the
// order typed, or, where the one before has switched the menus off, is not
// run and the status bar says so; none is dropped untold.
// - F10 Right Enter (Available), Alt+F Up Enter (File > Exit): the refresh
//   runs to its end, then the exit question shows; Escape answers No.
// - F10 Right Right Enter (Completed), F10 Right Enter (Available): the
//   Completed refresh, then the Available one.
// - Alt+F Up Enter (File > Exit), Alt+F Up Up Enter (File > About): the
//   question shows and switches the File entry off under it (its closed
//   menu's items stay on): About is told as not run, and no About box shows.
//   Escape answers No.
// - Alt+F Up Enter (File > Exit), F10 Right Enter (Available): the question
//   shows, the menus go off under it, and Available is told as not run.
TEST_F(SeatTest, MenuCommandsTypedAtOnceRunInOrder) {
    const int exitCode = Run([&](VelmoraProgram& velmora, frmMain& w) {
        TakeKeys(w);
        if (::testing::Test::HasFatalFailure()) return;
        RunState& s = velmora.Context().runState;
        using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
        const Keys available{{Qt::Key_F10, {}}, {Qt::Key_Right, {}}, {Qt::Key_Return, {}}};
        const Keys completed{
            {Qt::Key_F10, {}}, {Qt::Key_Right, {}}, {Qt::Key_Right, {}}, {Qt::Key_Return, {}}};
        const Keys exit{{Qt::Key_F, Qt::AltModifier}, {Qt::Key_Up, {}}, {Qt::Key_Return, {}}};
        const Keys about{
            {Qt::Key_F, Qt::AltModifier}, {Qt::Key_Up, {}}, {Qt::Key_Up, {}}, {Qt::Key_Return, {}}};
        // The views the refreshes ended in, in order; whether the question
        // showed while a refresh ran; whether a refresh ran at all.
        QStringList views{s.CurrentListView};
        bool questionDuringRefresh = false, refreshed = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &w, [&] {
            if (views.last() != s.CurrentListView) views << s.CurrentListView;
            if (!s.ListRefreshInProgress) return;
            refreshed = true;
            if (w.frameExit->isVisible()) questionDuringRefresh = true;
        });
        watch.start(5);
        const auto reset = [&] {
            views = QStringList{s.CurrentListView};
            questionDuringRefresh = refreshed = false;
        };

        {
            SCOPED_TRACE("Available, then File > Exit");
            reset();
            TypeAtOnce(w, available);
            TypeAtOnce(w, exit);
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameExit->isVisible(); }, 120000))
                << "the exit was dropped";
            EXPECT_TRUE(refreshed) << "the refresh did not run";
            EXPECT_FALSE(s.ListRefreshInProgress);
            EXPECT_FALSE(questionDuringRefresh);
            EXPECT_FALSE(w.listViewInQueue->isHidden());
            EXPECT_TRUE(AllWorkMenus(w, false));
            Type(w, Qt::Key_Escape);
            ASSERT_FALSE(w.frameExit->isVisible());
            EXPECT_TRUE(AllWorkMenus(w, true));
        }
        {
            SCOPED_TRACE("Completed, then Available");
            reset();
            TypeAtOnce(w, completed);
            TypeAtOnce(w, available);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return views.size() >= 3 && !s.ListRefreshInProgress; }, 120000))
                << views.join(u',').toStdString();
            EXPECT_EQ(views, (QStringList{QStringLiteral("Queue"), QStringLiteral("Complete"),
                                          QStringLiteral("Queue")}));
            EXPECT_TRUE(w.frameInQueue->isVisible());
            EXPECT_TRUE(w.frameCompleted->isHidden());
            EXPECT_TRUE(AllWorkMenus(w, true));
        }
        {
            SCOPED_TRACE("File > Exit, then File > About");
            reset();
            w.SetStatusPanelText(1, QString());
            TypeAtOnce(w, exit);
            TypeAtOnce(w, about);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return w.frameExit->isVisible() && !w.StatusPanelText(1).isEmpty(); },
                60000));
            EXPECT_EQ(w.StatusPanelText(1),
                      QStringLiteral("\"About Velmora\" was not run: its menu was off when its "
                                     "turn came."));
            EXPECT_FALSE(w.mnuFile->isEnabled());
            EXPECT_TRUE(w.mnuAbout->isEnabled());
            for (const QWidget* shown : QApplication::topLevelWidgets())
                EXPECT_FALSE(shown->isVisible() &&
                             shown->objectName() == QStringLiteral("frmAbout"));
            EXPECT_EQ(QApplication::focusWidget(), w.cmdExitYes);
            Type(w, Qt::Key_Escape);
            ASSERT_FALSE(w.frameExit->isVisible());
            EXPECT_TRUE(AllWorkMenus(w, true));
        }
        {
            SCOPED_TRACE("File > Exit, then Available");
            reset();
            w.SetStatusPanelText(1, QString());
            TypeAtOnce(w, exit);
            TypeAtOnce(w, available);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return w.frameExit->isVisible() && !w.StatusPanelText(1).isEmpty(); },
                60000));
            EXPECT_EQ(w.StatusPanelText(1),
                      QStringLiteral("\"Available\" was not run: its menu was off when its turn "
                                     "came."));
            EXPECT_FALSE(refreshed);
            EXPECT_EQ(QApplication::focusWidget(), w.cmdExitYes);
            EXPECT_FALSE(s.JobStarted);
        }
        watch.stop();
        // Yes by its key ends the program.
        if (w.frameExit->isVisible()) Type(w, Qt::Key_Return);
    });
    EXPECT_EQ(exitCode, 0);
}

// A pedal press does nothing while a question or box of the program shows,
// as a key typed outside it does nothing. The pedal is the user's: the
// program starts the pedal reader (over a made-up pedal whose reports the
// test writes) and reads its state file with its own poll; the boxes are
// the real ones. Under the exit question and under a box (File > Check for
// Updates), with a dictation chosen, a plain one or one saved by someone
// else, the centre pedal opens nothing, plays nothing and asks nothing, and
// the question stays with its keys. Answered, the same press plays.
TEST_F(SeatTest, NoPedalPressActsBehindAQuestion) {
    const QString treadwire = program + QStringLiteral("/Treadwire");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SCRIPTED_TREADWIRE), treadwire));
    const QString script = drive.Path(QStringLiteral("pedal-script.txt"));
    {
        QFile empty(script);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    const QString saved = QStringLiteral(
        "0004 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 2000 0_Tess 989 1 15 2024 9 40 0.wav");
    WriteSineWav(program + "/Files/InQueue/" + saved, 8000, 3000);
    MakeOld(program + "/Files/InQueue/" + saved);
    Sql(SettingsDatabase::LivePath(program), "UPDATE GeneralSettings SET UseTreadwire = 1");
    RecordingShell desktop;
    desktop.onStart = [&](const RecordingShell::Started& started) {
        if (started.program != treadwire) return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TREADWIRE_SCRIPT"), script);
        reader.setProcessEnvironment(env);
        reader.setWorkingDirectory(started.workingDir);
        reader.start(started.program, started.args);
    };
    BoxesOnScreen boxes;

    const int exitCode = Run(
        [&](VelmoraProgram& velmora, frmMain& w) {
            TakeKeys(w);
            if (::testing::Test::HasFatalFailure()) return;
            RunState& s = velmora.Context().runState;
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return QFile::exists(PedalStateFilePath(program)); }, 60000))
                << "the pedal reader did not start";
            // A report of the pedal, and the program's poll having read it.
            const auto pedal = [&](const char* report, int state) {
                QFile file(script);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
                file.write(QByteArray(report) + '\n');
                file.close();
                return QTest::qWaitFor([&] { return s.PedalState == state; }, 60000);
            };
            const auto playing = [&] {
                MoviePlayer* player = velmora.Context().player;
                return player && player->IsPlaying();
            };
            const auto choose = [&](const QString& name) {
                QTreeWidget* list = w.listViewInQueue;
                for (int i = 0; i < list->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* item = list->topLevelItem(i);
                    if (item->text(11) != name) continue;
                    list->scrollToItem(item);
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      list->visualItemRect(item).center());
                    break;
                }
                return QTest::qWaitFor([&] { return w.cmdPlay->isEnabled(); }, 30000);
            };
            // A box the test did not open is answered No, so that the test
            // goes on to tell of it.
            QTimer unexpected;
            QObject::connect(&unexpected, &QTimer::timeout, &w, [] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box && !box->windowTitle().endsWith(QLatin1String(" - Updates"))) box->reject();
            });
            unexpected.start(5);

            const struct {
                const char* name;
                bool messageBox;
                QString dictation;
            } rows[] = {
                {"the exit question, a plain dictation", false, Dictation(1)},
                {"the exit question, a dictation saved by someone else", false, saved},
                {"a box, a plain dictation", true, Dictation(1)},
                {"a box, a dictation saved by someone else", true, saved},
            };
            for (const auto& r : rows) {
                SCOPED_TRACE(r.name);
                ASSERT_TRUE(choose(r.dictation));
                // Its preview over: nothing plays when the question comes.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !playing(); }, 30000));
                const qsizetype boxesBefore = boxes.titles.size() + (r.messageBox ? 1 : 0);
                bool read = false, questionStayed = false, started = true, played = true;
                const auto pressUnderQuestion = [&](const std::function<bool()>& shown) {
                    read = pedal("00 02 00", 2);
                    started = s.JobStarted;
                    played = playing();
                    read = pedal("00 00 00", 0) && read;
                    questionStayed = shown();
                };
                if (r.messageBox) {
                    bool pressed = false;
                    QTimer underBox;
                    QObject::connect(&underBox, &QTimer::timeout, &w, [&] {
                        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                        if (pressed || !box) return;
                        pressed = true;
                        pressUnderQuestion([box] { return box->isVisible(); });
                        QTest::keyClick(box, Qt::Key_Escape);
                    });
                    underBox.start(5);
                    ChooseFromFileMenu(w, w.mnuCheckForUpdates);
                    underBox.stop();
                    EXPECT_TRUE(pressed);
                } else {
                    ChooseFromFileMenu(w, w.mnuExit);
                    ASSERT_TRUE(w.frameExit->isVisible());
                    pressUnderQuestion([&] {
                        return w.frameExit->isVisible() &&
                               QApplication::focusWidget() == w.cmdExitYes;
                    });
                    Type(w, Qt::Key_Escape);
                }
                EXPECT_TRUE(read) << "the pedal was not read";
                EXPECT_FALSE(started) << "a dictation opened behind the question";
                EXPECT_FALSE(played);
                EXPECT_TRUE(questionStayed);
                EXPECT_EQ(boxes.titles.size(), boxesBefore)
                    << boxes.titles.join(u'|').toStdString();
                EXPECT_FALSE(w.frameExit->isVisible());
                if (s.JobStarted) return;
            }
            unexpected.stop();

            // Nothing shown: the same press opens and plays the dictation.
            // The caption follows the position, each text written once: at
            // position 0 it stays the display name through the position
            // events of the first second, never flipping to "00:00:00/..."
            // and back.
            ASSERT_TRUE(choose(Dictation(1)));
            QStringList captions;
            const QMetaObject::Connection caption =
                QObject::connect(&w, &QWidget::windowTitleChanged, &w,
                                 [&](const QString& title) { captions << title; });
            EXPECT_TRUE(pedal("00 02 00", 2));
            EXPECT_TRUE(QTest::qWaitFor([&] { return s.JobStarted && playing(); }, 30000));
            // Past the first second of the dictation.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return w.lblFilePositionHMS->text() != QLatin1String("00:00:00"); }, 30000));
            EXPECT_TRUE(pedal("00 00 00", 0));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !playing(); }, 30000));
            QObject::disconnect(caption);
            EXPECT_FALSE(captions.contains(QStringLiteral("00:00:00/00:00:03")))
                << captions.join(u'|').toStdString();
            EXPECT_LE(captions.count(w.windowTitle()), 1) << captions.join(u'|').toStdString();
            EXPECT_LE(captions.count(s.ProductTitle), 1) << captions.join(u'|').toStdString();
            // The player's window has no menus: its close box saves the
            // dictation and asks; Yes ends the program.
            w.close();
            ASSERT_TRUE(w.frameExit->isVisible());
            Type(w, Qt::Key_Return);
        },
        &desktop, {}, &boxes);
    EXPECT_EQ(exitCode, 0);
    // It may have ended already, while the program's exit paused.
    EXPECT_TRUE(reader.state() == QProcess::NotRunning || reader.waitForFinished(30000))
        << "the exit did not end the pedal reader";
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
            ChooseFromBar(w, w.mnuDocuments);
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.shown().size() == 1; }, 60000));
            dialogs.Answer(DialogAnswer::Yes);
            TakeKeys(w);
            ChooseFromFileMenu(w, w.mnuCheckForUpdates);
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
