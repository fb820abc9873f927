// The FTP session under the user's hands: a server that holds one step of
// the session (connect, the folder, listing, SIZE before, RETR, SIZE after,
// DELE) or the second after " DOWNLOAD COMPLETE", and what the user does
// meanwhile (Disconnect, Connect again, Halt, the close box, File Exit),
// through the program's own view, exit and client.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "ftp/ftp_profiles.h"
#include "ftp/ftp_transfer.h"
#include "ftp/ui/ftp_download_view.h"
#include "intake/routing.h"
#include "load_exit_fixture.h"
#include "support/ftp_server.h"
#include "support/menu_command.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

// The real client; every call that would reach the server is noted when it
// comes after " DISCONNECTED" and before the user's next Connect.
class NotingFtpClient : public FtpClient {
  public:
    using FtpClient::FtpClient;
    int fceConnect(int channel, const QString& host, const QString& user,
                   const QString& password) override {
        Note(QStringLiteral("connect"));
        return FtpClient::fceConnect(channel, host, user, password);
    }
    int fceSetServerDir(int channel, const QString& folder) override {
        Note(QStringLiteral("folder"));
        return FtpClient::fceSetServerDir(channel, folder);
    }
    int fceGetList(int channel, int kind, QString& buffer) override {
        Note(kind == 1 ? QStringLiteral("list") : QStringLiteral("size ") + buffer);
        return FtpClient::fceGetList(channel, kind, buffer);
    }
    int fceGetFile(int channel, const QString& name, const QString& localName) override {
        Note(QStringLiteral("get ") + name);
        return FtpClient::fceGetFile(channel, name, localName);
    }
    int fceDelFile(int channel, const QString& name) override {
        Note(QStringLiteral("delete ") + name);
        return FtpClient::fceDelFile(channel, name);
    }
    void Note(const QString& call) {
        if (afterDisconnected) late << call;
    }
    bool afterDisconnected = false;
    QStringList late;
};

enum class Step {
    Connect,
    Folder,
    Listing,
    SizeBefore,
    FirstLook,
    Retr,
    Settle,
    SizeAfter,
    Dele,
    AfterComplete
};
enum class Action { Disconnect, ConnectAgain, Halt, CloseBox, FileExit };

const char* Name(Step s) {
    const char* names[] = {"connect",
                           "the folder",
                           "listing",
                           "SIZE before",
                           "the first look",
                           "RETR",
                           "the settle wait",
                           "SIZE after",
                           "DELE",
                           "the second after DOWNLOAD COMPLETE"};
    return names[int(s)];
}
const char* Name(Action a) {
    const char* names[] = {"Disconnect", "Connect again", "Halt", "the close box", "File Exit"};
    return names[int(a)];
}

class FtpSessionTableTest : public LoadExitFixture, public ::testing::WithParamInterface<Step> {
  protected:
    void SetUp() override {
        LoadExitFixture::SetUp();
        if (HasFatalFailure()) return;
        queue_ = programFolder + QStringLiteral("/Files/PendingProcessing/FtpQueue/");
        ASSERT_TRUE(QDir().mkpath(queue_));
        state().FtpQueueFolder = queue_;
        // The program's pauses, at a tenth of their length, with the window
        // running.
        services->pause = [this](double seconds) {
            ++pausing_;
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < qint64(seconds * 100))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            --pausing_;
        };
        services->endProgram = [this] {
            ++ends;
            exitMs_ = exitClock_.elapsed();
        };
        window->comboFtpFileTypesToList->addItems({QStringLiteral("ALL FILES"),
                                                   QStringLiteral("PRIORITY FILES"),
                                                   QStringLiteral("DOCUMENT FILES")});
        QObject::connect(window->eMessage, &QLineEdit::textChanged, window.get(),
                         [this](const QString& text) {
                             shown_ << text;
                             if (text == QLatin1String(" DISCONNECTED") && client_)
                                 client_->afterDisconnected = true;
                         });
        Exit();
        window->show();
        // A window long enough for an action to land in it.
        services->ftp->SetSettleWindow(std::chrono::seconds(2));
    }

    void MakeClient(std::chrono::seconds stall) {
        auto client = std::make_unique<NotingFtpClient>(stall);
        client_ = client.get();
        ASSERT_EQ(client_->fceAttach(1), FCE_OK);
        services->ftpClient = std::move(client);
        state().FtpAttached = true;
    }
    void UseProfile(const QString& host, const QString& folder) {
        FtpProfile p;
        p.FtpServerDir = folder;
        p.FtpServerName = QStringLiteral("Office");
        p.FtpServerID = host;
        p.FtpServerUserID = FtpServer::Options().user;
        p.FtpServerPassword = FtpServer::Options().password;
        p.FtpAutoListDownloadCheck = true;
        p.FtpPassiveModeCheck = true;
        p.FtpDeleteFileCheck = true;
        ASSERT_TRUE(FtpProfiles(context->database).Write(1, p));
        settings().FtpServerSelection = QStringLiteral("0");
        services->ftp->ShowFtpDownloadView();
        window->comboFtpFileTypesToList->setCurrentIndex(0);
        ASSERT_EQ(window->comboFtpServerNames->currentText(), QStringLiteral("Office"));
    }
    // The user presses Connect (or Disconnect): a press that connects ends
    // the time after " DISCONNECTED".
    void PressConnect() {
        if (!IsFtpConnectionOpen(window->bConnect->text()) && window->bConnect->isEnabled())
            client_->afterDisconnected = false;
        window->bConnect->click();
    }
    // Nothing of the session runs, for half a second on end.
    bool Settled(int ms = 60000) {
        QElapsedTimer t, quiet;
        t.start();
        quiet.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const bool busy = pausing_ > 0 || (client_->IsAttached() && client_->IsWaiting(0)) ||
                              window->tmrFtpDownload->isActive() ||
                              window->tmrFTPDisconnectDelay->isActive();
            if (busy) quiet.restart();
            if (quiet.elapsed() > 500) return true;
        }
        return false;
    }
    QStringList QueueEntries() const {
        return QDir(queue_).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    bool Shown(const QString& text) const { return shown_.contains(text); }
    static bool WaitFor(const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    QString queue_;
    NotingFtpClient* client_ = nullptr;
    QStringList shown_;
    int pausing_ = 0;
    QElapsedTimer exitClock_;
    qint64 exitMs_ = -1;
};

// One step a test, each action a row of it. Each row: no crash; nothing asked of the server after "
// DISCONNECTED" until the user presses Connect; the exit ends within a few seconds whatever the
// server does; no staging file left; the server copy kept unless its file
// was verified and placed. A press the view refuses (a disabled button)
// leaves the held step to its bound, shortened to 2 s here; where the press
// acts, the bound is the program's own 30 s, which the exit may not wait for.
TEST_P(FtpSessionTableTest, WhatTheUserDoesWhileTheStepWaitsEndsItCleanly) {
    struct Hold {
        const char* verb;
        int nth;
        double seconds;
    };
    const auto holdOf = [](Step s) -> Hold {
        switch (s) {
        case Step::Connect:
            return {"PASS", 1, -1};
        case Step::Folder:
            return {"CWD", 1, -1};
        case Step::Listing:
            return {"MLSD", 1, -1};
        // With a listing that gives no sizes (below): the entry, then the
        // first look.
        case Step::SizeBefore:
            return {"SIZE", 1, -1};
        case Step::FirstLook:
            return {"SIZE", 2, -1};
        case Step::Retr:
            return {"RETR", 1, -1};
        case Step::Settle:
            // Nothing held: the program's own wait.
            return {"", 0, 0};
        // The listing gives the entry and the first look: the second look is
        // the first SIZE.
        case Step::SizeAfter:
            return {"SIZE", 1, -1};
        case Step::Dele:
            return {"DELE", 1, -1};
        case Step::AfterComplete:
            // The next session's first SIZE (its second look) is slow: the
            // last session's disconnect delay would tick during it.
            return {"SIZE", 2, 1.5};
        }
        return {"", 0, 0};
    };
    // Whether the action can act during the step (its button enabled, or the
    // exit's own press of Connect).
    const auto acts = [](Step s, Action a) {
        switch (a) {
        case Action::CloseBox:
        case Action::FileExit:
            return true;
        case Action::Halt:
            return s == Step::SizeBefore || s == Step::FirstLook || s == Step::Retr ||
                   s == Step::Settle || s == Step::SizeAfter || s == Step::Dele;
        case Action::Disconnect:
        case Action::ConnectAgain:
            return s == Step::Listing || s == Step::AfterComplete;
        }
        return false;
    };
    const QByteArray data = Pattern(200000);
    const Step step = GetParam();
    {
        for (int ai = 0; ai <= int(Action::FileExit); ++ai) {
            const Action action = Action(ai);
            SCOPED_TRACE(std::string(Name(step)) + " x " + Name(action));
            for (const QString& name : QueueEntries())
                QFile::remove(queue_ + name);
            QTemporaryDir root;
            const auto onServer = [&](const QString& name) {
                return QFile::exists(root.path() + u'/' + name);
            };
            {
                QFile f(root.path() + QStringLiteral("/a.wav"));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(data);
            }
            // As a server keeping seconds shows it: no grain to wait out.
            ASSERT_TRUE(StampOnAnOddSecond(root.path() + QStringLiteral("/a.wav")));
            const Hold hold = holdOf(step);
            FtpServer::Options options;
            if (hold.nth > 0)
                options.holds.push_back({QString::fromLatin1(hold.verb), hold.nth, hold.seconds});
            if (step == Step::SizeBefore || step == Step::FirstLook)
                options.refused = {QStringLiteral("MLSD"), QStringLiteral("LIST")};
            FtpServer server(root.path(), options);
            ASSERT_TRUE(server.IsRunning());
            const bool acting = acts(step, action);
            MakeClient(acting ? FtpClient::kStallLimit : std::chrono::seconds(2));
            // The settle wait itself long, so that an action ending it shows
            // against the 15 s bound below.
            services->ftp->SetSettleWindow(step == Step::Settle ? std::chrono::seconds(20)
                                                                : std::chrono::seconds(2));
            // A RETR held past its bound without a 150 reply skips the file:
            // the server did not start it, the connection is not lost.
            const bool notStarted = step == Step::Retr && !acting;
            // The server's top folder named, so that connecting changes to
            // it.
            UseProfile(server.Host(), step == Step::Folder ? QStringLiteral("/") : QString());
            shown_.clear();
            ends = 0;
            exitMs_ = -1;
            window->frameExit->hide();
            window->SetWorkMenusEnabled(true);
            window->mnuExit->setEnabled(true);
            window->bConnect->setText(QStringLiteral("Connect"));
            window->bConnect->setEnabled(true);

            const bool exits = action == Action::CloseBox || action == Action::FileExit;
            bool fired = false, yesPressed = false;
            QElapsedTimer firedClock;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!fired) {
                    const bool now =
                        step == Step::AfterComplete ? Shown(QStringLiteral(" DOWNLOAD COMPLETE"))
                        : step == Step::Settle
                            ? std::any_of(shown_.cbegin(), shown_.cend(),
                                          [](const QString& line) {
                                              return line.startsWith(QLatin1String(" WAITING "));
                                          })
                            : server.Log().contains(QStringLiteral("HOLD ") + hold.verb);
                    if (!now) return;
                    fired = true;
                    firedClock.start();
                    if (step == Step::AfterComplete) {
                        QFile f(root.path() + QStringLiteral("/c.wav"));
                        if (f.open(QIODevice::WriteOnly)) f.write(data);
                        f.close();
                        StampOnAnOddSecond(f.fileName());
                    }
                    switch (action) {
                    case Action::Disconnect:
                    case Action::ConnectAgain:
                        PressConnect();
                        break;
                    case Action::Halt:
                        window->bDownload->click();
                        break;
                    case Action::CloseBox:
                        window->close();
                        break;
                    case Action::FileExit:
                        ChooseMenuCommand(window->mnuExit);
                        break;
                    }
                    return;
                }
                if (exits && !yesPressed && !window->frameExit->isHidden()) {
                    yesPressed = true;
                    exitClock_.start();
                    window->cmdExitYes->click();
                }
            });
            poll.start(10);
            PressConnect();
            ASSERT_TRUE(WaitFor([&] { return fired; }, 60000)) << "the step was never reached";
            if (exits) {
                ASSERT_TRUE(WaitFor([&] { return ends > 0; }, 30000)) << "the exit never ended";
                EXPECT_LT(exitMs_, 10000);
            }
            ASSERT_TRUE(Settled()) << "the session never came to rest";
            // Where the action acts, it ends the wait at once: the session is
            // at rest well inside the 30 s bound.
            if (acting) EXPECT_LT(firedClock.elapsed(), 15000);
            if (action == Action::ConnectAgain && window->bConnect->isEnabled() &&
                !IsFtpConnectionOpen(window->bConnect->text())) {
                PressConnect();
                ASSERT_TRUE(Settled());
            }
            poll.stop();

            EXPECT_TRUE(client_->late.isEmpty()) << client_->late.join(u',').toStdString();
            // Nothing changed on the server: an ended wait is never told as
            // a file skipped.
            for (const QString& line : shown_)
                if (!notStarted || line != QLatin1String(" FILE SKIPPED: not sent: a.wav"))
                    EXPECT_FALSE(line.startsWith(QLatin1String(" FILE SKIPPED")))
                        << line.toStdString();
            for (const QString& entry : QueueEntries())
                EXPECT_FALSE(IsFtpStagingName(entry)) << entry.toStdString();
            QStringList served{QStringLiteral("a.wav")};
            if (step == Step::AfterComplete) served << QStringLiteral("c.wav");
            for (const QString& name : served)
                if (!onServer(name))
                    EXPECT_EQ(ReadAll(queue_ + name), data) << name.toStdString() << " gone";
            if (exits) EXPECT_EQ(ends, 1);
            EXPECT_FALSE(Shown(QStringLiteral(" FTP CONNECTION LOST: please restart Velmora")));
            if (notStarted) EXPECT_TRUE(Shown(QStringLiteral(" FILE SKIPPED: not sent: a.wav")));
            EXPECT_EQ(dialogs.remainingAnswers(), 0);
            if (step == Step::AfterComplete &&
                (action == Action::Disconnect || action == Action::ConnectAgain)) {
                // The session the user started again takes the new file whole:
                // the last session's disconnect delay does not end it.
                EXPECT_EQ(ReadAll(queue_ + QStringLiteral("c.wav")), data);
                EXPECT_FALSE(onServer(QStringLiteral("c.wav")));
            }
            if (acting && step != Step::AfterComplete) {
                // A halt, a disconnect or an exit: the file under way is not
                // kept unless it was verified and placed before its DELE.
                if (step != Step::Dele && action != Action::ConnectAgain)
                    EXPECT_FALSE(QFile::exists(queue_ + QStringLiteral("a.wav")));
                if (action != Action::Halt) {
                    EXPECT_TRUE(Shown(QStringLiteral(" DISCONNECTED")));
                    EXPECT_FALSE(state().FtpConnected);
                }
                if (action == Action::Halt) EXPECT_TRUE(Shown(QStringLiteral(" DOWNLOAD HALTED")));
            }
            // What is left connected is disconnected before the next round.
            if (IsFtpConnectionOpen(window->bConnect->text())) {
                window->bConnect->setEnabled(true);
                window->bConnect->click();
                ASSERT_TRUE(Settled());
            }
            state().FtpConnected = false;
        }
    }
}

std::string StepName(const ::testing::TestParamInfo<Step>& info) {
    static const char* const names[] = {"Connect",   "Folder",       "Listing", "SizeBefore",
                                        "FirstLook", "Retr",         "Settle",  "SizeAfter",
                                        "Dele",      "AfterComplete"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Steps, FtpSessionTableTest,
                         ::testing::Values(Step::Connect, Step::Folder, Step::Listing,
                                           Step::SizeBefore, Step::FirstLook, Step::Retr,
                                           Step::Settle, Step::SizeAfter, Step::Dele,
                                           Step::AfterComplete),
                         StepName);

} // namespace
} // namespace velmora::test
