// The built Treadwire, run from a program folder of its own.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

#include "pedal_reader_fixture.h"
#include "pedalreader/treadwire_program.h"

namespace velmora::test {
namespace {

class TreadwireProcessTest : public PedalReaderFixture {
  protected:
    void SetUp() override {
        PedalReaderFixture::SetUp();
        program = folder + QStringLiteral("/Treadwire");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_TREADWIRE), program));
    }
    void TearDown() override {
        for (auto& p : processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
    QProcess& Start() {
        processes.push_back(std::make_unique<QProcess>());
        QProcess& p = *processes.back();
        p.setProgram(program);
        p.setWorkingDirectory(drive.Root());
        p.start();
        EXPECT_TRUE(p.waitForStarted(5000));
        return p;
    }
    // Waits, letting nothing else run, until the state file holds content.
    bool WaitForState(const QByteArray& content, int ms = 15000) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (Exists(StatePath()) && State() == content) return true;
            QThread::msleep(20);
        }
        return false;
    }
    QString program;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(TreadwireProcessTest, TerminationSignals) {
    struct Case {
        int signo;
        QByteArray left; // the state file after the end
    };
    const Case cases[] = {{SIGTERM, "\"0\"\r\n"}, {SIGHUP, "\"0\"\r\n"}, {SIGINT, "\"1\"\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signo);
        QFile::remove(StatePath());
        QProcess& p = Start();
        ASSERT_TRUE(WaitForState("\"0\"\r\n")) << "written after the splash pause";
        // As if a pedal were held when the signal comes.
        ASSERT_TRUE(WritePedalState(folder, 1));
        ::kill(pid_t(p.processId()), c.signo);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(State(), c.left);
    }
}

TEST_F(TreadwireProcessTest, ASecondStartEndsAtOnceAndTheFirstGoesOn) {
    QProcess& first = Start();
    ASSERT_TRUE(WaitForState("\"0\"\r\n"));
    QFile::remove(StatePath());
    QProcess& second = Start();
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    // Past a splash pause, after which a reader that went on would write.
    QThread::msleep(TreadwireProgram::kSplashPauseMs + 500);
    EXPECT_FALSE(Exists(StatePath())) << "the second start wrote nothing";
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(State(), QByteArray("\"0\"\r\n"));
}

} // namespace
} // namespace velmora::test
