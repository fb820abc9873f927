// Treadwire over a scripted pedal and the main window's load, pedal inputs
// and exit: a press of the centre pedal reaches the player; the exit ends
// the reader.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>

#include "app/main_window_load.h"
#include "config/ui/pages/general_settings_page.h"
#include "load_exit_fixture.h"
#include "pedalreader/pedal_exchange_files.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

class PedalEndToEndTest : public LoadExitFixture {
  protected:
    void TearDown() override {
        if (reader.state() != QProcess::NotRunning) {
            reader.kill();
            reader.waitForFinished(5000);
        }
        load.reset();
        LoadExitFixture::TearDown();
    }
    // Lets the program run until the condition holds or the time is up.
    template <typename Condition> bool RunUntil(Condition done, int ms = 20000) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    void Press(const char* reportHex) {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(QByteArray(reportHex) + '\n');
    }

    QProcess reader;
    QString script;
    std::unique_ptr<MainWindowLoad> load;
};

TEST_F(PedalEndToEndTest, ACentrePedalPressReachesPlayMediaAndTheExitEndsTheReader) {
    const QString treadwire = programFolder + QStringLiteral("/Treadwire");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SCRIPTED_TREADWIRE), treadwire));
    script = drive.Path(QStringLiteral("pedal-script.txt"));
    {
        QFile empty(script);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    settings().UseTreadwire = true;
    load = std::make_unique<MainWindowLoad>(*context, *window, *services);
    load->frmMain_Load();
    ASSERT_EQ(shell.started.size(), 1);
    ASSERT_EQ(shell.started[0].program, treadwire);
    ASSERT_TRUE(window->TmrHIDRead->isActive());
    // The first refresh would release the player's file; it is not what
    // this road is about.
    window->tmrGetAllJobs->stop();
    // The recording shell started nothing: start the reader as it would.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TREADWIRE_SCRIPT"), script);
    reader.setProcessEnvironment(env);
    reader.setProgram(treadwire);
    reader.start();
    ASSERT_TRUE(reader.waitForStarted(5000));

    const QString wav = drive.Path(QStringLiteral("dictation.wav"));
    WriteSineWav(wav, 8000, 20000);
    MoviePlayer* player = services->player->Player();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->SetMediaFile(wav));
    // Play takes the selected dictation, and only while its button is on.
    state().CurrentFilePath = wav;
    window->cmdPlay->setEnabled(true);
    ASSERT_TRUE(RunUntil([&] { return QFile::exists(PedalStateFilePath(programFolder)); }));

    Press("00 02 00");
    ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); }));
    EXPECT_EQ(state().PedalState, 2);
    EXPECT_EQ(services->configuration->general->txtTreadwireData->text(), QStringLiteral("2"));
    Press("00 00 00");
    ASSERT_TRUE(RunUntil([&] { return !player->IsPlaying(); }));
    EXPECT_EQ(state().LastPedalState, 0);

    Exit().cmdExitYes_Click();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(window->TmrHIDRead->isActive());
    ASSERT_TRUE(reader.waitForFinished(15000)) << "the shutdown check ends it";
    EXPECT_EQ(reader.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(PedalShutdownFilePath(programFolder)));
    EXPECT_EQ(ReadAll(PedalStateFilePath(programFolder)), QByteArray("\"0\"\r\n"));
}

} // namespace
} // namespace velmora::test
