// The whole program taking dictations from a source folder on a bindfs
// share, the user's clicks sent through the display. While it holds the
// dictation it plays, another program of this workstation opens that file
// for writing, with no lock and no write: Complete, Save and Skip (after a
// Reference edit) each find their rename refused and ask, and go through on
// Retry once that program has closed the file.
#include <QPushButton>

#include <memory>

#include "platform/core/file_system_clock.h"
#include "platform/core/open_writers.h"
#include "seat_fixture.h"
#include "support/display_input.h"
#include "support/real_share.h"

namespace velmora::test {
namespace {

// Another program that opens a file write-only and keeps it open until
// told to close it.
class LocklessWriter {
  public:
    explicit LocklessWriter(const QString& path) {
        process_.start(QStringLiteral("python3"),
                       {QStringLiteral("-c"),
                        QStringLiteral("import os, sys\n"
                                       "fd = os.open(sys.argv[1], os.O_WRONLY)\n"
                                       "print('open', flush=True)\n"
                                       "sys.stdin.read()\n"
                                       "os.close(fd)\n"),
                        path});
        open_ = process_.waitForReadyRead(30000) && process_.readLine().trimmed() == "open";
    }
    ~LocklessWriter() { Close(); }
    bool IsOpen() const { return open_; }
    void Close() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        process_.waitForFinished(30000);
        open_ = false;
    }

  private:
    QProcess process_;
    bool open_ = false;
};

// The program's boxes answered from the script; the writer closes while
// one is shown.
class BoxesBesideAWriter : public ScriptedDialogs {
  public:
    DialogAnswer Ask(const QString& title, const QString& text, DialogButtons buttons,
                     DialogIcon icon) override {
        if (writer) writer->Close();
        return ScriptedDialogs::Ask(title, text, buttons, icon);
    }
    LocklessWriter* writer = nullptr;
};

class JobsBesideAWriterTest : public SeatTest {};

TEST_F(JobsBesideAWriterTest, EachRenameWaitsForTheWriterToClose) {
    ASSERT_TRUE(QFile::remove(program + "/Files/PendingProcessing/dssQueue/Memo.wav"));
    ForgetFileSystemClocks();
    RealShare share(RealShare::Kind::Bindfs, drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    for (int n = 1; n <= 3; ++n) {
        WriteSineWav(share.backing() + u'/' + Dictation(n), 8000, 3000);
        MakeOld(share.backing() + u'/' + Dictation(n));
    }
    SourceOnShare(share.path());
    if (HasFatalFailure()) return;
    const struct {
        const char* name;
        QPushButton* frmMain::*button;
        bool editReference;
        // The titles of the question the writer may bring: Save's first
        // rename writes the position, unless it is still 0.
        QStringList asked;
    } actions[] = {
        {"Complete", &frmMain::cmdComplete, false, {"Velmora - Path Busy"}},
        {"Save",
         &frmMain::cmdSave,
         false,
         {"Velmora - Path Not Accessible", "Velmora - Path Busy"}},
        {"Skip after a Reference edit", &frmMain::cmdSkip, true, {"Velmora - Path Busy"}},
    };
    BoxesBesideAWriter boxes;
    const int exitCode = Run(
        [&](VelmoraProgram& velmora, frmMain& w) {
            DisplayInput input;
            TakeKeys(input, w);
            if (::testing::Test::HasFatalFailure()) return;
            const RunState& s = velmora.Context().runState;
            for (const auto& action : actions) {
                SCOPED_TRACE(action.name);
                const int n = int(&action - actions) + 1;
                OpenByClicks(input, w, s, Dictation(n));
                if (::testing::Test::HasFatalFailure()) return;
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return (w.*action.button)->isEnabled(); }, 30000));
                if (action.editReference) {
                    boxes.AnswerInput(QStringLiteral("R2"));
                    input.Click(w.cmdEditReference);
                }
                LocklessWriter writer(share.path() + u'/' + Dictation(n));
                ASSERT_TRUE(writer.IsOpen());
                // Every reading of the open files that answers from now on
                // began after the writer opened.
                QTest::qWait(kOpenWritersReadingLifeMs + 1);
                const qsizetype before = boxes.shown().size();
                boxes.writer = &writer;
                boxes.Answer(DialogAnswer::Retry);
                input.Click(w.*action.button);
                AwaitJobEnd(s);
                boxes.writer = nullptr;
                if (::testing::Test::HasFatalFailure()) return;
                ASSERT_EQ(boxes.shown().size(), before + 1) << "no question while it was written";
                EXPECT_TRUE(action.asked.contains(boxes.shown().back().title))
                    << boxes.shown().back().title.toStdString();
                EXPECT_EQ(boxes.shown().back().buttons, DialogButtons::RetryCancel);
            }
            ExitByKeys(input, w);
        },
        nullptr, {}, &boxes);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(boxes.remainingAnswers(), 0);
    // Each renamed after its Retry, as with no writer.
    ExpectEachJobsEnd(share.backing(), QString(Dictation(3)).replace(" R1 ", " R2 "));
}

} // namespace
} // namespace velmora::test
