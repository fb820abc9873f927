// The whole program as a user meets it at the keyboard, under a window
// manager: the real splash, main window, services and settings (the shipped
// ones, whose intake sweep runs every step), real pauses. A key goes where a
// typed one does: to the window that has the keys, which hands it to an open
// menu.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/program_end.h"
#include "app/velmora_program.h"
#include "platform/core/clock.h"
#include "platform/media/movie_player.h"
#include "platform/ui/desktop_shell.h"
#include "platform/ui/qt_dialogs.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/main_window.h"
#include "support/display_input.h"
#include "support/program_run.h"
#include "support/scripted_dialogs.h"
#include "support/shipped_database.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"
#include "worklists/available_row.h"

namespace velmora::test {

inline QString Dictation(int number) {
    return QStringLiteral("%1 0 Ann-Other 12 1 15 2024 9 30 0 1 0 1 R1 0 0_.wav")
        .arg(number, 4, 10, QLatin1Char('0'));
}

// The program's real boxes, on the screen; each one's title is kept.
class BoxesOnScreen : public QtDialogs {
  public:
    DialogAnswer Ask(const QString& title, const QString& text, DialogButtons buttons,
                     DialogIcon icon) override {
        titles << title;
        texts << text;
        return QtDialogs::Ask(title, text, buttons, icon);
    }
    QStringList titles;
    QStringList texts;
};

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
    // is given. Any box fails the test unless `boxesExpected`. With `end`,
    // what keeps the program folder once the event loop has ended is handed
    // there, as main() keeps it.
    int Run(const ProgramStep& refreshed, Shell* desktop = nullptr, const ProgramStep& started = {},
            Dialogs* boxes = nullptr, std::unique_ptr<ProgramEnd>* end = nullptr) {
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        int exitCode = -1;
        {
            SystemClock clock;
            RecordingShell recorded;
            MediaOutputs nullOutputs;
            nullOutputs.audio = QStringLiteral("null");
            nullOutputs.video = QStringLiteral("null");
            VelmoraProgram velmora(program, clock, boxes ? *boxes : dialogs,
                                   desktop ? *desktop : recorded, nullOutputs);
            exitCode = RunProgram(velmora, 240000, refreshed, started).exitCode;
            if (end) *end = velmora.End();
        }
        qputenv("XDG_CONFIG_HOME", oldConfig);
        if (!boxesExpected)
            for (const auto& box : dialogs.shown())
                ADD_FAILURE() << "unexpected box: " << box.title.toStdString() << ": "
                              << box.text.toStdString();
        return exitCode;
    }

    // The first source folder set to `folder` (a share), worked by Tess,
    // with no documents queue of its own.
    void SourceOnShare(const QString& folder) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "share");
            db.setDatabaseName(SettingsDatabase::LivePath(program));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE GeneralSettings SET InQueuePath = ?, "
                                     "PlayerUser = 'Tess', AutoQueueDocumentFlag = 'N'"));
            q.addBindValue(folder);
            EXPECT_TRUE(q.exec());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("share"));
    }
    // The dictation opened as the user opens it: a click on its row once it
    // is listed, then on Play.
    static void OpenByClicks(DisplayInput& input, frmMain& w, const RunState& s,
                             const QString& name) {
        QTreeWidgetItem* row = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (s.ListRefreshInProgress || s.JobActionBusy) return false;
                row = w.listViewInQueue->findItems(name, Qt::MatchExactly, AvailableFileNameColumn)
                          .value(0);
                return row != nullptr;
            },
            120000))
            << "the dictation is not listed";
        QTreeWidget* list = w.listViewInQueue;
        list->scrollToItem(row);
        input.Click(list->viewport(), list->visualItemRect(row).center());
        input.Click(w.cmdPlay);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.JobStarted; }, 60000))
            << "Play did not open the dictation";
    }
    // The dictation opened by clicks, and `button` (a job's end) waited for
    // until it takes a click.
    static void OpenForAction(DisplayInput& input, frmMain& w, const RunState& s,
                              const QString& name, QPushButton* button) {
        OpenByClicks(input, w, s, name);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 30000));
    }
    // Waits for the job a click ended to end.
    static void AwaitJobEnd(const RunState& s) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !s.JobActionBusy && !s.ListRefreshInProgress && !s.JobStarted; }, 120000))
            << "the job did not end";
    }
    // The program ended by keys: Alt+F, Up to Exit, Enter, and Yes to the
    // exit question (nothing is left to wait for).
    static void ExitByKeys(DisplayInput& input, frmMain& w) {
        input.Type(Qt::Key_F, Qt::AltModifier);
        input.Type(Qt::Key_Up);
        ASSERT_EQ(w.mnuFileMenu->activeAction(), w.mnuExit);
        input.Type(Qt::Key_Return);
        ASSERT_TRUE(w.frameExit->isVisible());
        input.TypeAhead(Qt::Key_Return);
    }
    // On the server, after Complete, Save and Skip of dictations 1 to 3: the
    // completed one in Completed, the saved one stamped in place, the
    // skipped one under `skipped`; nothing else of the program's.
    static void ExpectEachJobsEnd(const QString& served, const QString& skipped) {
        const QDir::Filters files = QDir::Files | QDir::Hidden;
        const QStringList completed = QDir(served + "/Completed").entryList(files, QDir::Name);
        ASSERT_EQ(completed.size(), 1) << completed.join(" | ").toStdString();
        EXPECT_TRUE(completed.first().startsWith(QStringLiteral("0001 ")));
        EXPECT_TRUE(completed.first().contains(QStringLiteral(" Completed 0_Tess 989 ")));
        QStringList source = QDir(served).entryList(files, QDir::Name);
        source.removeAll(QStringLiteral("Completed"));
        ASSERT_EQ(source.size(), 2) << source.join(" | ").toStdString();
        EXPECT_TRUE(source[0].startsWith(QStringLiteral("0002 ")));
        EXPECT_TRUE(source[0].contains(QStringLiteral("_Tess 989 "))) << source[0].toStdString();
        EXPECT_EQ(source[1], skipped);
    }

    // The window shown and given the keys, as the desktop gives them.
    static void TakeKeys(frmMain& window) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    }
    // The same, with the display's keyboard and mouse opened to `input`.
    static void TakeKeys(DisplayInput& input, frmMain& window) {
        QString why;
        ASSERT_TRUE(input.Open(&why)) << why.toStdString();
        TakeKeys(window);
    }
    // A key typed: it goes to the window that has the keys.
    static void Type(frmMain& window, Qt::Key key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWindow* target = QGuiApplication::focusWindow();
        if (!target) target = window.windowHandle();
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }
    // Keys typed faster than the program takes them: each goes where a
    // typed one does, and nothing the keys started runs in between.
    static void TypeAtOnce(frmMain& window,
                           const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& keys) {
        for (const auto& [key, modifiers] : keys) {
            QWindow* target = QGuiApplication::focusWindow();
            if (!target) target = window.windowHandle();
            qt_handleKeyEvent(target, QEvent::KeyPress, key, modifiers);
            qt_handleKeyEvent(target, QEvent::KeyRelease, key, modifiers);
        }
    }
    static bool ListLampYellow(const frmMain& window) {
        return window.shapeUpdateFileList->palette().color(QPalette::Window) == QColor(255, 255, 0);
    }
    // A command of the bar chosen by keys: F10, Right until it is lit, Enter.
    static void ChooseFromBar(frmMain& window, QAction* entry) {
        QMenuBar* bar = window.menuBar();
        Type(window, Qt::Key_F10);
        for (int i = 0; i < bar->actions().size() && bar->activeAction() != entry; ++i)
            Type(window, Qt::Key_Right);
        ASSERT_EQ(bar->activeAction(), entry);
        Type(window, Qt::Key_Return);
    }
    // A command of the File menu chosen by keys: Alt+F, Down until it is
    // lit, Enter.
    static void ChooseFromFileMenu(frmMain& window, QAction* item) {
        Type(window, Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(window.mnuFileMenu->isVisible());
        for (int i = 0;
             i < window.mnuFileMenu->actions().size() && window.mnuFileMenu->activeAction() != item;
             ++i)
            Type(window, Qt::Key_Down);
        ASSERT_EQ(window.mnuFileMenu->activeAction(), item);
        Type(window, Qt::Key_Return);
    }
    // A command of the bar chosen by a click on it.
    static void ClickOnBar(frmMain& window, QAction* entry) {
        QMenuBar* bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(entry).center());
        QCoreApplication::processEvents();
    }
    // Runs `choose` (a choice that starts a refresh of a list) and lets the
    // program run until that refresh has ended, with `during` called on
    // every turn of the interface (every 5 ms) while it runs; true when
    // `during` said it was done before the refresh ended.
    static bool DuringRefresh(const RunState& s, const std::function<void()>& choose,
                              const std::function<bool()>& during) {
        bool done = false, began = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!s.ListRefreshInProgress) return;
            began = true;
            if (!done) done = during();
        });
        poll.start(5);
        choose();
        EXPECT_TRUE(QTest::qWaitFor([&] { return began && !s.ListRefreshInProgress; }, 120000))
            << "the refresh did not run to its end";
        poll.stop();
        return done;
    }
    // Whether the bar has let go of the key or click that chose a command:
    // no entry lit and the keys not with the bar.
    static bool BarLetGo(frmMain& window) {
        return !window.menuBar()->activeAction() && QApplication::focusWidget() != window.menuBar();
    }
    bool AllWorkMenus(const frmMain& window, bool on) const {
        for (QAction* menu : window.WorkMenus())
            if (menu->isEnabled() != on) return false;
        return true;
    }

    void TearDown() override {
        // The program's exit ends the pedal reader; a test that failed
        // before it may leave it running.
        if (reader.state() != QProcess::NotRunning) {
            reader.kill();
            reader.waitForFinished(5000);
        }
    }

    TempDrive drive;
    QTemporaryDir config;
    // The pedal reader, when the program starts it.
    QProcess reader;
    QString program = drive.ProgramFolder();
    ScriptedDialogs dialogs;
    bool boxesExpected = false;
};

} // namespace velmora::test
