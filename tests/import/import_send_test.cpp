// "Send All to Available": names, time stepping and the moves.
#include <cerrno>

#include "import_fixture.h"
#include "support/fault_injection.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

TEST(ImportSendTime, EachFileStepsTheSecondsByItsPlace) {
    const struct {
        QTime start;
        int files;
        QStringList times;
    } cases[] = {
        {QTime(16, 40, 58), 2, {"16 40 59", "16 41 0"}},
        {QTime(10, 0, 0), 4, {"10 0 1", "10 0 3", "10 0 6", "10 0 10"}},
        {QTime(23, 59, 59), 1, {"0 0 0"}},
        // A carry restarts the seconds at 0, not at the remainder.
        {QTime(9, 30, 57), 3, {"9 30 58", "9 31 0", "9 31 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toString().toStdString());
        SendTime time{c.start.hour(), c.start.minute(), c.start.second()};
        QStringList times;
        for (int k = 1; k <= c.files; ++k) {
            StepSendTime(time, k);
            times << QStringLiteral("%1 %2 %3").arg(time.h).arg(time.m).arg(time.s);
        }
        EXPECT_EQ(times, c.times);
    }
}

TEST(ImportSendName, FieldsComeFromTheBoxesTheDateAndTheTime) {
    ImportProfileRow row;
    row.AuthorLastName = "Author";
    row.AuthorID = "";
    row.Department = "5";
    row.Worktype = "7";
    row.Subject = "Ref";
    row.Priority = "Y";
    ImportProfileBoxes boxes;
    boxes.Take(row);
    const QDate date(2015, 4, 4);
    EXPECT_EQ(buildImportName("0", boxes, date, {16, 40, 59}, "Memo.wav"),
              "0000 0 Author 1 4 4 2015 16 40 59 5 0 7 Ref 0 P_.wav");
    row.Priority = "y";
    boxes.Take(row);
    EXPECT_EQ(buildImportName("7", boxes, date, {0, 0, 0}, "talk.mp3"),
              "0007 0 Author 1 4 4 2015 0 0 0 5 0 7 Ref 0 0_.mp3");
    EXPECT_EQ(buildImportName("12", boxes, QDate(2026, 12, 31), {9, 5, 3}, "x.flac"),
              "0012 0 Author 1 12 31 2026 9 5 3 5 0 7 Ref 0 0_flac");
}

class ImportSendTest : public ImportTest {
  protected:
    void TearDown() override {
        SetRenameFault(nullptr);
        ImportTest::TearDown();
    }
    QString Profile1Name(const char* time, const char* extension = ".wav") const {
        return QStringLiteral("0000 0 Author1 1 4 4 2015 %1 1 0 1 0 0 0_%2")
            .arg(QLatin1String(time), QLatin1String(extension));
    }
    void Send() {
        panel().SetFileButtonsEnabled(true);
        import->cmdSendAllImportFilesToQueue_Click();
    }
};

// Every file goes, listed or not; one of a name taken in the source stays
// where it is, and the dictation of that name is kept.
TEST_F(ImportSendTest, MovesEveryFileUnderItsNameAndKeepsAnExistingTarget) {
    WriteOldFile(state.DssQueueFolder + "a.wav", "first");
    WriteOldFile(state.DssQueueFolder + "b.mp3", "second");
    WriteOldFile(state.DssQueueFolder + "c.wav", "third");
    // The third file's name (16 41 3) is taken by another dictation.
    const QString taken = Profile1Name("16 41 3");
    WriteOldFile(state.ActiveSourceFolder + taken, "earlier dictation");
    panel().listViewImport.append({QString(), "a.wav", "00:00:01"});
    panel().ImportRowCount = 1;

    Send();

    EXPECT_EQ(Files(state.DssQueueFolder), QStringList{"c.wav"});
    EXPECT_EQ(ReadAll(state.ActiveSourceFolder + Profile1Name("16 40 59")), "first");
    EXPECT_EQ(ReadAll(state.ActiveSourceFolder + Profile1Name("16 41 0", ".mp3")), "second");
    EXPECT_EQ(ReadAll(state.ActiveSourceFolder + taken), "earlier dictation");
    EXPECT_EQ(Files(state.ActiveSourceFolder).size(), 3);
    EXPECT_TRUE(panel().listViewImport.isEmpty());
    EXPECT_EQ(panel().ImportRowCount, 0);
    EXPECT_EQ(panel().frameImport, "Import Work:     0     00:00:00");
    EXPECT_FALSE(panel().cmdSendAllImportFilesToQueueEnabled);
    EXPECT_EQ(surroundings.calls,
              (QStringList{"StopMedia", "ReleaseMediaFile", "CloseMediaControl", "StopPreviewTimer",
                           "Hourglass", "Arrow", "FocusBox"}));
}

// A file still held or still being written waits, whatever the in-use
// setting; the files around it go.
TEST_F(ImportSendTest, HeldOrFreshFilesWait) {
    for (const char* mode : {"Standard", "Bypass"}) {
        SCOPED_TRACE(mode);
        state.FileInUseTestMode = mode;
        WriteOldFile(state.DssQueueFolder + "held.wav", "held");
        WriteOldFile(state.DssQueueFolder + "free.wav", "free");
        // Settled before the fresh one is written, not while it is looked at.
        AwaitSettledNow(state.DssQueueFolder + "held.wav");
        AwaitSettledNow(state.DssQueueFolder + "free.wav");
        QFile fresh(state.DssQueueFolder + "fresh.wav");
        ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
        fresh.write("still recording");
        fresh.close();
        ChildHold hold(state.DssQueueFolder + "held.wav");
        ASSERT_TRUE(hold.IsHeld());
        // Fresh again after the slow start of the holder on a busy machine.
        MakeOld(state.DssQueueFolder + "fresh.wav", 0);
        Send();
        EXPECT_EQ(Files(state.DssQueueFolder), (QStringList{"fresh.wav", "held.wav"}));
        EXPECT_EQ(Files(state.ActiveSourceFolder).size(), 1);
        hold.Release();
        QDir(state.DssQueueFolder).removeRecursively();
        QDir(state.ActiveSourceFolder).removeRecursively();
        QDir().mkpath(state.DssQueueFolder);
        QDir().mkpath(state.ActiveSourceFolder);
    }
}

// A recording the converter rejects is listed under its WAV's name though no
// WAV was made. A WAV another program writes under that name afterwards is
// not taken for one of the list build's own: while fresh it waits.
TEST_F(ImportSendTest, AWavNamedForARejectedRecordingIsNotTakenForOurs) {
    WriteOldFile(state.DssQueueFolder + "Bad.dss",
                 QByteArray("garbage, not sound\n").repeated(500));
    import->cmdRefreshImportList_Click();
    EXPECT_EQ(ListedNames(), QStringList{"Bad.wav"});
    EXPECT_TRUE(Files(state.DssQueueFolder).isEmpty());

    QFile fresh(state.DssQueueFolder + "Bad.wav");
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write("still recording");
    fresh.close();
    MakeOld(fresh.fileName(), 0);
    Send();
    EXPECT_EQ(Files(state.DssQueueFolder), QStringList{"Bad.wav"});
    EXPECT_TRUE(Files(state.ActiveSourceFolder).isEmpty());
}

// Nothing is sent without somewhere to send it or a profile to name it by;
// nor from an empty folder, which leaves the panel as it was.
TEST_F(ImportSendTest, NothingIsSentWithoutSourceFolderOrProfile) {
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"empty source folder", [&] { state.ActiveSourceFolder.clear(); }},
        {"missing source folder", [&] { state.ActiveSourceFolder = drive.Path("Gone/"); }},
        {"empty import folder", [&] { QFile::remove(state.DssQueueFolder + "wait.wav"); }},
        {"no profile rows",
         [&] {
             SqlOnLive("DELETE FROM ImportAuthors");
             import->LoadPanel();
         }},
    };
    const QString source = state.ActiveSourceFolder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteOldFile(state.DssQueueFolder + "wait.wav", "waiting");
        panel().frameImport = "Import Work:     1     00:00:01";
        c.arrange();
        Send();
        EXPECT_TRUE(Files(source).isEmpty());
        EXPECT_EQ(Files(drive.Root()), QStringList{});
        EXPECT_EQ(panel().frameImport, "Import Work:     1     00:00:01");
        EXPECT_TRUE(panel().cmdSendAllImportFilesToQueueEnabled);
        state.ActiveSourceFolder = source;
    }
}

// Across file systems the file is copied whole before its source goes; a
// copy that cannot be put in place leaves the source.
TEST_F(ImportSendTest, AcrossFileSystemsTheSourceGoesOnlyAfterAWholeCopy) {
    const QByteArray audio = MakeSineWav(8000, 1000);
    WriteOldFile(state.DssQueueFolder + "a.wav", audio);
    WriteOldFile(state.DssQueueFolder + "b.wav", audio);
    const QString queued = state.DssQueueFolder;
    SetRenameFault([&](const QString& from, const QString& to) {
        if (from.startsWith(queued)) return EXDEV; // another file system
        // The second file's copy cannot be renamed into place.
        return to.contains(" 16 41 0 ") ? EIO : 0;
    });
    Send();
    SetRenameFault(nullptr);
    EXPECT_EQ(ReadAll(state.ActiveSourceFolder + Profile1Name("16 40 59")), audio);
    EXPECT_EQ(Files(state.DssQueueFolder), QStringList{"b.wav"});
    EXPECT_EQ(ReadAll(state.DssQueueFolder + "b.wav"), audio);
    EXPECT_EQ(Files(state.ActiveSourceFolder), QStringList{Profile1Name("16 40 59")});
}

} // namespace
} // namespace velmora::test
