/*
 * Runs each recorder queue's step on real files and checks where the recording ends: as a WAV, in
 * the backup folder, or still in its queue. DS2, eU2 and eW2 recordings arrive in the source
 * folder, while a DSS recording becomes a WAV beside itself. The later tests put the steps through
 * the same troubles in tables: a delete that fails, a recording held or unfinished, and a share
 * without change times. Most cases swap in a fake converter or a counting header writer, so that a
 * step's decisions can be told from the sound library's results.
 */
#include "conversion_fixture.h"
#include "support/fault_injection.h"

#include "platform/core/file_ops.h"
#include "platform/core/file_system_clock.h"
#include "platform/media/sonahead.h"
#include "platform/media/tonforge_converter.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <vector>

#include "support/wav_fixture.h"
#include "testfs/test_fs_mount.h"

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kLabel1 = "lblAutoRefreshQueueList1";
const QString kLabel2 = "lblAutoRefreshQueueList2";

// Reads four bytes from the offset on without checking the size, so the array must hold at least
// at + 4 bytes.
quint32 Le32(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(b.constData()) + at);
}

} // namespace

// Each occurrence of the extension is replaced, not just the last, so "a.dS2.dS2" becomes
// "a.wav.wav". Letter case is ignored in the match, and the rest of the name keeps its own.
TEST(ConversionNames, NewExtensionReplacesTheOldInAnyLetterCase) {
    const struct {
        const char* name;
        const char* ext;
        const char* wav;
    } cases[] = {
        {"Memo.dS2", "dS2", "Memo.wav"},   {"Memo.DS2", "dS2", "Memo.wav"},
        {"memo.ds2", "dS2", "memo.wav"},   {"a.dS2.dS2", "dS2", "a.wav.wav"},
        {"a.DS2.ds2", "dS2", "a.wav.wav"}, {"memo.eW2", "eW2", "memo.wav"},
        {"memo.EW2", "eW2", "memo.wav"},   {"Job 7.Ew2", "eW2", "Job 7.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecorderConversion::WavNameFor(c.name, c.ext), c.wav) << c.name;
}

// --- DS2 --------------------------------------------------------------------

TEST_F(ConversionTest, EmptyDs2QueueTurnsYellowThenGreen) {
    // Even with nothing to do the light passes through yellow, but no progress label is set:
    // labels belong to files being taken.
    conversion.ConvertDs2QueueFiles();
    EXPECT_EQ(feedback.LightsOf("shapedS2"),
              (QList<LightColor>{LightColor::Yellow, LightColor::Green}));
    EXPECT_TRUE(feedback.labels.isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ConversionTest, HeldDs2FileIsNeitherConvertedNorCounted) {
    FakeConverter fake;
    conversion.SetConverter(fake.Call());
    for (const char* n : {"A.dS2", "B.dS2", "C.dS2"})
        WriteOldFile(state.Ds2QueueFolder + n, "ds2");
    ChildHold hold(state.Ds2QueueFolder + "B.dS2");
    ASSERT_TRUE(hold.IsHeld());

    conversion.ConvertDs2QueueFiles();

    // The walk goes past the held file instead of stopping at it, so C is still converted in the
    // same pass.
    EXPECT_EQ(fake.sources, (QStringList{"A.dS2", "C.dS2"}));
    EXPECT_EQ(feedback.LabelsOf(kLabel1), QStringList{"Converting Conveyan-DS2 files to WAV..."});
    // The held file is part of the total but does not advance the count: three files listed and
    // two converted end at "2 of 3".
    EXPECT_EQ(feedback.LabelsOf(kLabel2),
              (QStringList{"1 of 3 files converted", "2 of 3 files converted"}));
    // A recording that has to wait is no failure, so the light still ends green.
    EXPECT_EQ(feedback.LightsOf("shapedS2"),
              (QList<LightColor>{LightColor::Yellow, LightColor::Green}));
    EXPECT_EQ(Entries(state.Ds2QueueFolder), QStringList{"B.dS2"});
    EXPECT_EQ(Entries(state.ActiveSourceFolder), (QStringList{"A.wav", "C.wav"}));
    EXPECT_EQ(state.ConverterResult, 0);
}

TEST_F(ConversionTest, FileArrivingDuringTheWalkRaisesTheTotal) {
    FakeConverter fake;
    conversion.SetConverter(fake.Call());
    WriteOldFile(state.Ds2QueueFolder + "A.dS2");
    // The size check lets only the first conversion add the file. Without it B would be written
    // again while B itself converts.
    fake.during = [&] {
        if (fake.sources.size() == 1) WriteOldFile(state.Ds2QueueFolder + "B.dS2");
    };
    conversion.ConvertDs2QueueFiles();
    // B lands while A converts, yet A's label still says "1 of 1"; the total grows to 2 only when
    // the walk goes on to B.
    EXPECT_EQ(feedback.LabelsOf(kLabel2),
              (QStringList{"1 of 1 files converted", "2 of 2 files converted"}));
    EXPECT_TRUE(Entries(state.Ds2QueueFolder).isEmpty());
}

TEST_F(ConversionTest, HaltFinishesTheCurrentDs2FileThenStops) {
    FakeConverter fake;
    conversion.SetConverter(fake.Call());
    for (const char* n : {"A.dS2", "B.dS2", "C.dS2"})
        WriteOldFile(state.Ds2QueueFolder + n);
    // The halt is raised inside the conversion of A, so A.wav must still be delivered and A.dS2
    // removed before the step stops.
    fake.during = [&] { state.HaltAvailableRefresh = true; };
    conversion.ConvertDs2QueueFiles();
    EXPECT_EQ(fake.sources, QStringList{"A.dS2"});
    EXPECT_EQ(Entries(state.ActiveSourceFolder), QStringList{"A.wav"});
    EXPECT_EQ(Entries(state.Ds2QueueFolder), (QStringList{"B.dS2", "C.dS2"}));
    // A halted walk ends green like a finished one; red is kept for trouble with the queue.
    EXPECT_EQ(feedback.LightsOf("shapedS2").last(), LightColor::Green);
}

// A Cancel click lands while a step works on a file (in a pause, a box or a
// library call): the eU2 and eW2 steps finish that file and take no other.
TEST_F(ConversionTest, HaltStopsTheEu2AndEw2StepsBetweenFiles) {
    int headers = 0;
    // Raises the halt and then does the real work, so the first eU2 file is completed as usual and
    // only the files after it show the effect.
    conversion.SetHeaderWriter([&](const QString& source, const QString& target) {
        ++headers;
        state.HaltAvailableRefresh = true;
        return Sonahead::AddHdr(source, target);
    });
    const struct {
        const char* name;
        QString folder;
        QString extension;
        std::function<void()> run;
    } steps[] = {
        {"eU2", state.Eu2QueueFolder, "eU2", [&] { conversion.ImportEu2Files(); }},
        {"eW2", state.Ew2QueueFolder, "eW2",
         [&] {
             // The step's first pause, before its first file.
             onPause = [&] { state.HaltAvailableRefresh = true; };
             // The halt is already set when the first file's turn comes, and a.eW2 is moved all
             // the same. The flag therefore counts between files and not before the first.
             conversion.ImportEw2Files();
             onPause = nullptr;
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EmptyFolders();
        // The case before left the flag set, so it has to be lowered for this one.
        state.HaltAvailableRefresh = false;
        for (const char* base : {"a.", "b.", "c."})
            WriteOldFile(s.folder + base + s.extension, QByteArray(800, char(0x80)));

        s.run();

        EXPECT_EQ(Entries(state.ActiveSourceFolder), QStringList{"a.wav"});
        EXPECT_EQ(Entries(s.folder), (QStringList{"b." + s.extension, "c." + s.extension}));
    }
    // Only a.eU2 reached the header writer: the step halted before b and c, and eW2 files are
    // moved without a header.
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(feedback.LightsOf("shapeeW2"),
              (QList<LightColor>{LightColor::Yellow, LightColor::Green}));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ConversionTest, Ds2FileInOtherLetterCaseBecomesAWav) {
    FakeConverter fake;
    conversion.SetConverter(fake.Call());
    WriteOldFile(state.Ds2QueueFolder + "Memo.DS2");
    WriteOldFile(state.Ds2QueueFolder + "a.dS2.dS2");
    conversion.ConvertDs2QueueFiles();
    // The walk takes "a.dS2.dS2" before "Memo.DS2", while the folder listing below puts the
    // capital first. The two expected lists differ in order for that reason.
    EXPECT_EQ(fake.targets, (QStringList{state.ActiveSourceFolder + "a.wav.wav",
                                         state.ActiveSourceFolder + "Memo.wav"}));
    EXPECT_EQ(Entries(state.ActiveSourceFolder), (QStringList{"Memo.wav", "a.wav.wav"}));
}

// The real converters reject every DS2 recording: each goes to the backup
// folder, quietly, and the queue ends empty.
TEST_F(ConversionTest, RejectedDs2RecordingsGoToTheBackupFolder) {
    // This is a valid WAV by content, and it is rejected all the same: under a DS2 name readable
    // sound does not help. A DSS recording is treated differently and converts by content.
    WriteSineWav(state.Ds2QueueFolder + "Memo.dS2", 8000, 100);
    WriteOldFile(state.Ds2QueueFolder + "Other.DS2", "not a recording");
    const QByteArray memo = ReadAll(state.Ds2QueueFolder + "Memo.dS2");

    conversion.ConvertDs2QueueFiles();

    EXPECT_TRUE(Entries(state.Ds2QueueFolder).isEmpty());
    EXPECT_EQ(Entries(Backup("dS2Queue")), (QStringList{"Memo.dS2", "Other.DS2"}));
    EXPECT_EQ(ReadAll(Backup("dS2Queue") + "Memo.dS2"), memo);
    EXPECT_TRUE(Entries(state.ActiveSourceFolder).isEmpty());
    // The run state keeps the converter's result although the rejection is dealt with without a
    // message.
    EXPECT_EQ(state.ConverterResult, kTonforgeUnsupportedFormat);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(failure.exitRequested);
    EXPECT_FALSE(QFileInfo::exists(ConvErr("dS2Queue")));
    // A rejected recording counts as done, since it has left the queue, so the label reaches the
    // full total.
    EXPECT_EQ(feedback.LabelsOf(kLabel2).last(), "2 of 2 files converted");
    EXPECT_EQ(feedback.LightsOf("shapedS2").last(), LightColor::Green);
}

TEST_F(ConversionTest, Ds2ClashWithADictationKeepsTheRecordingQueued) {
    FakeConverter fake;
    conversion.SetConverter(fake.Call());
    // The names differ only in letter case. The clash must be found anyway, or the dictation would
    // get a twin whose name reads the same.
    WriteOldFile(state.ActiveSourceFolder + "MEMO.WAV", "dictation");
    WriteOldFile(state.Ds2QueueFolder + "Memo.dS2", "ds2");
    WriteOldFile(state.Ds2QueueFolder + "Next.dS2", "ds2");
    conversion.ConvertDs2QueueFiles();
    // The clash is found before the converter is called: Memo.dS2 never appears among the sources,
    // and the walk goes on with the next file.
    EXPECT_EQ(fake.sources, QStringList{"Next.dS2"});
    EXPECT_EQ(ReadAll(state.ActiveSourceFolder + "MEMO.WAV"), "dictation");
    EXPECT_EQ(Entries(state.Ds2QueueFolder), QStringList{"Memo.dS2"});
    EXPECT_EQ(feedback.LabelsOf(kLabel2), QStringList{"1 of 2 files converted"});

    // A converter that finds the name taken leaves the recording queued too.
    fake.result = kTonforgeTargetExists;
    // Here the name looks free to the step and only the converter reports it taken. That result
    // must not be handled as a rejection, which would move a good recording to the backup folder.
    WriteOldFile(state.Ds2QueueFolder + "Late.dS2", "ds2");
    conversion.ConvertDs2QueueFiles();
    EXPECT_TRUE(Entries(state.Ds2QueueFolder).contains("Late.dS2"));
    EXPECT_FALSE(QFileInfo::exists(Backup("dS2Queue")));
}

TEST_F(ConversionTest, Ds2RateWithoutConverterDeletesNothing) {
    // No converter belongs to this rate. That says nothing about the recording, so it must not be
    // backed up and deleted as a rejected one; the red light is the only sign checked.
    state.WavConversionRate = "9";
    WriteOldFile(state.Ds2QueueFolder + "Memo.dS2", "ds2");
    conversion.ConvertDs2QueueFiles();
    EXPECT_EQ(Entries(state.Ds2QueueFolder), QStringList{"Memo.dS2"});
    EXPECT_FALSE(QFileInfo::exists(Backup("dS2Queue")));
    EXPECT_EQ(feedback.LightsOf("shapedS2").last(), LightColor::Red);
}

TEST_F(ConversionTest, SwitchesTurnStepsOff) {
    FakeConverter fake;
    conversion.SetConverter(fake.Call());
    int headers = 0;
    // Reports success without writing a WAV, so the source folder shows only what the eW2 step
    // delivered.
    conversion.SetHeaderWriter([&](const QString&, const QString&) -> quint8 {
        ++headers;
        return 0;
    });
    WriteOldFile(state.Ds2QueueFolder + "a.dS2");
    WriteOldFile(state.Eu2QueueFolder + "u.eU2");
    WriteOldFile(state.Ew2QueueFolder + "a.eW2");
    auto runAll = [&] {
        conversion.ConvertDs2QueueFiles();
        conversion.ImportEu2Files();
        conversion.ImportEw2Files();
    };

    // This switch stops the DS2 and eU2 steps but not eW2, so one run over all three queues shows
    // both effects.
    state.FerrovantEdition = true;
    runAll();
    state.FerrovantEdition = false;
    EXPECT_TRUE(fake.sources.isEmpty());
    EXPECT_EQ(headers, 0);
    EXPECT_EQ(Entries(state.ActiveSourceFolder), QStringList{"a.wav"}); // eW2 still ran
    EXPECT_TRUE(feedback.LightsOf("shapedS2").isEmpty());

    // The eW2 file left an a.wav here. It has to go, because a.dS2 is converted to the same name
    // in the last run and would otherwise clash.
    QFile::remove(state.ActiveSourceFolder + "a.wav");
    WriteOldFile(state.Ew2QueueFolder + "b.eW2");
    // Turning automatic import off has the same reach as the edition switch: DS2 and eU2 rest, and
    // eW2 still runs.
    AutoImportMode = "N";
    runAll();
    EXPECT_TRUE(fake.sources.isEmpty());
    EXPECT_EQ(headers, 0);
    EXPECT_EQ(Entries(state.ActiveSourceFolder), QStringList{"b.wav"});

    AutoImportMode = "Y";
    // The mode is back at "Y", so only the empty paths can hold the steps back now. This switch
    // covers eW2 too, and c.eW2 stays queued.
    Ds2QueuePath.clear();
    Eu2QueuePath.clear();
    Ew2QueuePath.clear();
    WriteOldFile(state.Ew2QueueFolder + "c.eW2");
    // The eW2 runs above have set lights; they are dropped so that the check below sees this run
    // alone.
    feedback.lights.clear();
    runAll();
    EXPECT_TRUE(fake.sources.isEmpty());
    EXPECT_EQ(headers, 0);
    EXPECT_EQ(Entries(state.Ew2QueueFolder), QStringList{"c.eW2"});
    EXPECT_TRUE(feedback.lights.isEmpty());

    // Any text that is not empty turns the step on. The files are still found in the run state's
    // folders, where a.dS2 and u.eU2 have waited since the start.
    Ds2QueuePath = "x";
    Eu2QueuePath = "x";
    runAll();
    EXPECT_EQ(fake.sources, QStringList{"a.dS2"});
    EXPECT_EQ(headers, 1);
}

TEST_F(ConversionTest, QueueFoldersThatCannotBeListed) {
    QDir(state.Ds2QueueFolder).removeRecursively();
    QDir(state.Eu2QueueFolder).removeRecursively();
    QDir(state.Ew2QueueFolder).removeRecursively();
    conversion.ConvertDs2QueueFiles();
    conversion.ImportEu2Files();
    conversion.ImportEw2Files();
    // The boxes appear in the order the steps were run, one for each missing folder, which is why
    // they can be checked by index.
    ASSERT_EQ(dialogs.shown().size(), 3);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - DS2Queue Path Busy");
    EXPECT_EQ(dialogs.shown()[0].text, "The path " + state.Ds2QueueFolder + " is busy.");
    EXPECT_EQ(dialogs.shown()[1].title, "Velmora - Intake Path (eU2) Offline");
    EXPECT_EQ(dialogs.shown()[1].text,
              "The path " + state.Eu2QueueFolder + " can not be accessed, please try again later.");
    EXPECT_EQ(dialogs.shown()[2].title, "Velmora - Intake Path (eW2) Offline");
    EXPECT_EQ(dialogs.shown()[2].text,
              "The path " + state.Ew2QueueFolder + " can not be accessed, please try again later.");
    for (const auto& box : dialogs.shown()) {
        EXPECT_EQ(box.icon, DialogIcon::Information);
        EXPECT_EQ(box.buttons, DialogButtons::Ok);
    }
    EXPECT_EQ(feedback.LightsOf("shapedS2").last(), LightColor::Red);
    EXPECT_EQ(feedback.LightsOf("shapeeW2").last(), LightColor::Red);
    // The eU2 step sets no light even when its folder is missing; the message box is its only
    // sign.
    EXPECT_TRUE(feedback.LightsOf("shapeeU2").isEmpty());
}

// The walk's next listing of the queue fails part way (a share that drops):
// the step ends busy, whatever it had converted before.
TEST_F(ConversionTest, Ds2QueueListingCutShortDuringTheWalkIsBusy) {
    FakeConverter fake;
    conversion.SetConverter(fake.Call());
    for (const char* n : {"A.dS2", "B.dS2"})
        WriteOldFile(state.Ds2QueueFolder + n);
    bool cut = false;
    int reads = 0;
    // The cut begins during the second conversion, so the listings that found A and B are
    // untouched and only a later one can fail.
    fake.during = [&] { cut = fake.sources.size() == 2; };
    ScopedListingFault fault([&](const QString& folder, ListingStep step) {
        if (!cut || step != ListingStep::Read || Paths::WithSlash(folder) != state.Ds2QueueFolder)
            return 0;
        // The first read after the cut succeeds and the second fails, so the listing breaks off
        // part way. It must count as a failure, or an incomplete list would pass for the end of
        // the queue.
        return ++reads == 2 ? EIO : 0;
    });
    conversion.ConvertDs2QueueFiles();
    EXPECT_EQ(fake.sources, (QStringList{"A.dS2", "B.dS2"}));
    // A count of exactly 2 shows that the listing ended at the error and that the queue was not
    // read again afterwards.
    EXPECT_EQ(reads, 2);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - DS2Queue Path Busy");
    EXPECT_EQ(feedback.LightsOf("shapedS2").last(), LightColor::Red);
}

// --- eU2 --------------------------------------------------------------------

TEST_F(ConversionTest, Eu2FileGetsAHeaderAndPlaysForItsLength) {
    const QByteArray body(16000, char(0x80)); // 2 s of mu-law sound
    WriteOldFile(state.Eu2QueueFolder + "memo.eu2", body);
    // A second file with capitals in its extension and other sample bytes shows that the match
    // ignores letter case.
    WriteOldFile(state.Eu2QueueFolder + "Loud.EU2", QByteArray(800, char(0x10)));
    conversion.ImportEu2Files();

    EXPECT_TRUE(Entries(state.Eu2QueueFolder).isEmpty());
    EXPECT_EQ(Entries(state.ActiveSourceFolder), (QStringList{"Loud.wav", "memo.wav"}));
    EXPECT_EQ(state.HeaderResult, 0);
    const QByteArray wav = ReadAll(state.ActiveSourceFolder + "memo.wav");
    // The header takes 58 bytes and the sound follows unchanged, so the RIFF size at offset 4 is
    // the file size less 8: 16058 - 8 = 16050.
    ASSERT_EQ(wav.size(), 58 + 16000);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(Le32(wav, 4), 50u + 16000u);
    EXPECT_EQ(wav.mid(20, 2).toHex(), "0700"); // mu-law
    EXPECT_EQ(Le32(wav, 24), 8000u);
    EXPECT_EQ(wav.mid(50, 4), "data");
    EXPECT_EQ(Le32(wav, 54), 16000u);
    EXPECT_EQ(wav.mid(58), body);
    // Playable: the converter reads it back as 2 s of sound.
    ASSERT_EQ(TonforgeConverter(8000).WriteFile(state.ActiveSourceFolder + "memo.wav",
                                                drive.Path("pcm.wav")),
              kTonforgeOk);
    // Decoding turns each mu-law byte into a 16-bit sample, so 16000 bytes of sound become 32000
    // bytes of PCM data.
    EXPECT_EQ(Le32(ReadAll(drive.Path("pcm.wav")), 40), 2u * 16000u);
    // The eU2 step reports neither progress nor success; unlike DS2 it leaves lights and labels
    // alone.
    EXPECT_TRUE(feedback.lights.isEmpty());
    EXPECT_TRUE(feedback.labels.isEmpty());
}

TEST_F(ConversionTest, Eu2HeaderResults) {
    WriteOldFile(state.Eu2QueueFolder + "a.eU2");
    WriteOldFile(state.Eu2QueueFolder + "b.eU2");
    WriteOldFile(state.Eu2QueueFolder + "c.eU2");
    // Three outcomes in one walk: after 0 and after 5 the recording leaves the queue without a
    // box, while after 1 it stays and the user is told.
    const QMap<QString, quint8> results{{"a.eU2", 5}, {"b.eU2", 1}, {"c.eU2", 0}};
    QStringList calls;
    conversion.SetHeaderWriter([&](const QString& source, const QString&) -> quint8 {
        calls.append(QFileInfo(source).fileName());
        return results.value(QFileInfo(source).fileName());
    });
    conversion.ImportEu2Files();
    // The error at b.eU2 does not end the walk; c.eU2 is still taken.
    EXPECT_EQ(calls, (QStringList{"a.eU2", "b.eU2", "c.eU2"}));
    EXPECT_EQ(Entries(state.Eu2QueueFolder), QStringList{"b.eU2"});
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Add Header To eU2 File");
    EXPECT_EQ(dialogs.shown()[0].text, "Add Header error:  1");
    // The state holds the result of the last file only: the 0 of c.eU2 has replaced the 1 of
    // b.eU2.
    EXPECT_EQ(state.HeaderResult, 0);

    conversion.ImportEu2Files(); // the same box at every sweep
    EXPECT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[1].text, "Add Header error:  1");
}

TEST_F(ConversionTest, Eu2ClashAndHeldFileStayQueued) {
    WriteOldFile(state.ActiveSourceFolder + "Memo.WAV", "dictation");
    WriteOldFile(state.Eu2QueueFolder + "memo.eU2", "sound");
    WriteOldFile(state.Eu2QueueFolder + "held.eU2", "sound");
    ChildHold hold(state.Eu2QueueFolder + "held.eU2");
    conversion.ImportEu2Files();
    EXPECT_EQ(Entries(state.Eu2QueueFolder), (QStringList{"held.eU2", "memo.eU2"}));
    EXPECT_EQ(ReadAll(state.ActiveSourceFolder + "Memo.WAV"), "dictation");
    // The held file must not leave a held.wav behind, and the clash must not add a second spelling
    // of Memo.WAV.
    EXPECT_EQ(Entries(state.ActiveSourceFolder), QStringList{"Memo.WAV"});
}

// A recorder on this workstation keeps its queue file open without a lock,
// pausing 3 s and 10 s between bursts: no sweep converts or moves it until
// it closes; then the whole recording arrives.
TEST_F(ConversionTest, ARecordingKeptOpenIsTakenOnlyWhenItCloses) {
    const struct {
        const char* step;
        QString queued;
        QString arrived;
        // Also tells the two steps apart below: eU2 files gain 58 bytes, eW2 files none, so a
        // value other than zero selects the eU2 step.
        int header;
    } cases[] = {
        {"eU2", state.Eu2QueueFolder + "memo.eU2", state.ActiveSourceFolder + "memo.wav", 58},
        {"eW2", state.Ew2QueueFolder + "talk.eW2", state.ActiveSourceFolder + "talk.wav", 0},
    };
    const QByteArray body(60000, char(0x80));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        auto sweep = [&] {
            if (c.header)
                conversion.ImportEu2Files();
            else
                conversion.ImportEw2Files();
        };
        {
            ChildWriter writer(c.queued, 0);
            ASSERT_TRUE(writer.IsOpen());
            int burst = 0;
            for (const qint64 pauseMs : {3000, 10000}) {
                // Sends the 60000 bytes in parts: 0 to 19999 before the first pause, 20000 to
                // 39999 before the second, and the rest just before closing.
                ASSERT_TRUE(writer.Write(body.mid(20000 * burst++, 20000)));
                DateFile(c.queued, pauseMs); // the pause, as the file's time tells it
                sweep();
                EXPECT_TRUE(Exists(c.queued));
                EXPECT_FALSE(Exists(c.arrived));
            }
            ASSERT_TRUE(writer.Write(body.mid(40000)));
            ASSERT_TRUE(writer.Close());
        }
        // The file gets the same age of 10 s that did not suffice while the writer had it open.
        // The closing is thus the only difference, and it is what lets the recording through.
        DateFile(c.queued, 10000);
        sweep();
        EXPECT_FALSE(Exists(c.queued));
        const QByteArray arrived = ReadAll(c.arrived);
        EXPECT_EQ(arrived.size(), c.header + body.size());
        // Comparing the whole body proves that no burst was lost and that no earlier sweep had
        // taken a part of the recording.
        EXPECT_EQ(arrived.mid(c.header), body);
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
}

// --- eW2 --------------------------------------------------------------------

TEST_F(ConversionTest, Ew2FilesMoveUnderTheWavExtension) {
    WriteOldFile(state.Ew2QueueFolder + "memo.eW2", "one");
    WriteOldFile(state.Ew2QueueFolder + "Shout.EW2", "two");
    conversion.ImportEw2Files();
    EXPECT_TRUE(Entries(state.Ew2QueueFolder).isEmpty());
    EXPECT_EQ(Entries(state.ActiveSourceFolder), (QStringList{"Shout.wav", "memo.wav"}));
    // The content is plain text and arrives as it was: this step moves the file without looking
    // for sound in it.
    EXPECT_EQ(ReadAll(state.ActiveSourceFolder + "Shout.wav"), "two");
    EXPECT_EQ(feedback.LightsOf("shapeeW2"),
              (QList<LightColor>{LightColor::Yellow, LightColor::Green}));
    // One pause serves the whole step, not one for each of the two files.
    EXPECT_EQ(pauses, 1);
}

TEST_F(ConversionTest, Ew2ClashStopsTheStepWithTheBusyMessage) {
    // Clashes with the second of three files, so the test can tell what happens before and after
    // it: a.eW2 is already moved, and c.eW2 is left although its own name is free.
    WriteOldFile(state.ActiveSourceFolder + "B.WAV", "dictation");
    for (const char* n : {"a.eW2", "b.eW2", "c.eW2"})
        WriteOldFile(state.Ew2QueueFolder + n, n);
    conversion.ImportEw2Files();
    EXPECT_EQ(Entries(state.ActiveSourceFolder), (QStringList{"B.WAV", "a.wav"}));
    EXPECT_EQ(ReadAll(state.ActiveSourceFolder + "B.WAV"), "dictation");
    EXPECT_EQ(Entries(state.Ew2QueueFolder), (QStringList{"b.eW2", "c.eW2"}));
    // Here a clash ends the step with a message and a red light, while the DS2 step passes over
    // the file and goes on. The box names the target folder, not the queue.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Path Busy");
    EXPECT_EQ(dialogs.shown()[0].text,
              "The path " + state.ActiveSourceFolder +
                  " is busy.\n\n\rPlease wait a few seconds and then click Refresh.");
    EXPECT_EQ(feedback.LightsOf("shapeeW2").last(), LightColor::Red);
}

// --- DSS --------------------------------------------------------------------

TEST_F(ConversionTest, DssBecomesAWavBesideIt) {
    // The decoder goes by content: a WAV under the DSS name converts.
    WriteSineWav(state.DssQueueFolder + "Rec.DSS", 44100, 1000, 2);
    state.DirEntry = "Rec.DSS";
    // The name is passed by reference and rewritten to the WAV's name, which the caller then goes
    // on with. "0" stands for the queue folder itself; another number names a sub-folder of it.
    conversion.ConvertDssToWav(state.DirEntry, "0");
    EXPECT_EQ(state.DirEntry, "Rec.wav");
    EXPECT_EQ(Entries(state.DssQueueFolder), QStringList{"Rec.wav"});
    const QByteArray wav = ReadAll(state.DssQueueFolder + "Rec.wav");
    EXPECT_EQ(Le32(wav, 24), 16000u);
    // One second at 16000 samples of two bytes each makes 32000 bytes, so the stereo input has
    // become a single channel.
    EXPECT_EQ(Le32(wav, 40), 2u * 16000u);
    EXPECT_EQ(state.ConverterResult, 0);

    // In an import sub-folder.
    WriteSineWav(state.DssQueueFolder + "3/Sub.dss", 8000, 500);
    QString name = "Sub.dss";
    conversion.ConvertDssToWav(name, "3");
    EXPECT_EQ(name, "Sub.wav");
    EXPECT_EQ(Entries(state.DssQueueFolder + "3"), QStringList{"Sub.wav"});
}

TEST_F(ConversionTest, GarbageDssGoesToTheBackupFolder) {
    WriteOldFile(state.DssQueueFolder + "Bad.dss",
                 QByteArray("garbage, not sound\n").repeated(500));
    state.DirEntry = "Bad.dss";
    conversion.ConvertDssToWav(state.DirEntry, "0");
    EXPECT_EQ(state.DirEntry, "Bad.wav"); // the import lists the WAV's name all the same
    EXPECT_TRUE(Entries(state.DssQueueFolder).isEmpty());
    EXPECT_EQ(Entries(Backup("dssQueue")), QStringList{"Bad.dss"});
    // Which error the library gives for such input does not matter here, only that it is not
    // success.
    EXPECT_NE(state.ConverterResult, 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ConversionTest, DssClashAndMissingConverterKeepTheRecording) {
    WriteSineWav(state.DssQueueFolder + "Rec.dss", 8000, 200);
    WriteOldFile(state.DssQueueFolder + "REC.WAV", "earlier");
    QString name = "Rec.dss";
    conversion.ConvertDssToWav(name, "0");
    // The caller gets the spelling of the WAV that already lies there, not the "Rec.wav" made from
    // the recording's name, so it can find the file even where letter case counts.
    EXPECT_EQ(name, "REC.WAV");
    EXPECT_EQ(ReadAll(state.DssQueueFolder + "REC.WAV"), "earlier");
    EXPECT_TRUE(Entries(state.DssQueueFolder).contains("Rec.dss"));

    QFile::remove(state.DssQueueFolder + "REC.WAV");
    state.WavConversionRate = "48";
    // A result left from earlier. Without a converter for the rate nothing replaces it, which is
    // why the box below shows 4.
    state.ConverterResult = 4;
    name = "Rec.dss";
    conversion.ConvertDssToWav(name, "0");
    // The name changes although no WAV was made; the recording itself stays in the queue for a
    // later pass.
    EXPECT_EQ(name, "Rec.wav");
    EXPECT_EQ(Entries(state.DssQueueFolder), QStringList{"Rec.dss"});
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora");
    EXPECT_EQ(dialogs.shown()[0].text, "Conversion Error: 4");
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::None);
}

// A converted recording that cannot then be deleted must not come back as a
// second dictation: the Available refresh renames the WAV, which frees its
// name for the next sweep. The WAV is taken back and the recording waits.
TEST_F(ConversionTest, RecordingThatCannotBeDeletedAfterItsConversionWaitsWithoutAWav) {
    FakeConverter fake;
    conversion.SetConverter(fake.Call());
    WriteOldFile(state.Ds2QueueFolder + "Memo.dS2", "ds2");
    WriteOldFile(state.Eu2QueueFolder + "Talk.eU2", QByteArray(800, char(0x80)));
    WriteSineWav(state.DssQueueFolder + "Rec.dss", 8000, 200);
    const struct {
        QString queued; // full path
        std::function<void()> run;
        QString wavFolder;
    } steps[] = {
        {state.Ds2QueueFolder + "Memo.dS2", [&] { conversion.ConvertDs2QueueFiles(); },
         state.ActiveSourceFolder},
        {state.Eu2QueueFolder + "Talk.eU2", [&] { conversion.ImportEu2Files(); },
         state.ActiveSourceFolder},
        {state.DssQueueFolder + "Rec.dss",
         [&] {
             state.DirEntry = "Rec.dss";
             conversion.ConvertDssToWav(state.DirEntry, "0");
         },
         state.DssQueueFolder},
    };
    // The recordings cannot go; everything else can.
    velmora::test::SetDeleteFault([](const QString& path) {
        // Only the recordings' own extensions are refused. The WAVs must stay deletable, since the
        // steps have to take them back.
        return path.endsWith(".dS2") || path.endsWith(".eU2") || path.endsWith(".dss") ? EACCES : 0;
    });
    for (const auto& s : steps) {
        SCOPED_TRACE(s.queued.toStdString());
        s.run();
        // The second run must find the same state as the first. A WAV left over would show up now
        // as a clash or, once renamed, as a second dictation.
        s.run(); // as at the next sweep
        EXPECT_TRUE(QFileInfo::exists(s.queued));
        EXPECT_EQ(FileOps::ListFiles(s.wavFolder, "*.wav"), QStringList{});
    }
    EXPECT_EQ(state.DirEntry, "Rec.wav"); // the import lists the WAV's name all the same
    EXPECT_TRUE(Entries(state.ActiveSourceFolder).isEmpty());
    // The conversion itself succeeded, so the recording is not handled as rejected: no backup
    // copy, no message and no exit.
    EXPECT_FALSE(QFileInfo::exists(Backup("dS2Queue")));
    EXPECT_FALSE(QFileInfo::exists(Backup("dssQueue")));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(failure.exitRequested);

    // Once the delete works each becomes one dictation.
    velmora::test::SetDeleteFault(nullptr);
    for (const auto& s : steps)
        s.run();
    // Each recording was converted anew in every run, yet there is exactly one WAV for each,
    // because the earlier ones were withdrawn.
    EXPECT_EQ(Entries(state.ActiveSourceFolder), (QStringList{"Memo.wav", "Talk.wav"}));
    EXPECT_EQ(Entries(state.DssQueueFolder), QStringList{"Rec.wav"});
    EXPECT_EQ(state.DirEntry, "Rec.wav");
    EXPECT_TRUE(Entries(state.Ds2QueueFolder).isEmpty());
    EXPECT_TRUE(Entries(state.Eu2QueueFolder).isEmpty());
}

// --- Held recordings --------------------------------------------------------

namespace {

// A queue step and the recording it takes.
struct QueueStep {
    const char* name;
    QString folder;
    QString file;
    // Where the step's WAV would appear. For DSS this is the queue folder itself, for the other
    // steps the source folder.
    QString wavFolder;
    std::function<void()> run;
};

// The queue steps of a conversion, eW2 (which only renames) when asked for.
std::vector<QueueStep> QueueSteps(RecorderConversion& conversion, RunState& state, bool withEw2) {
    // The callables refer to the conversion and the run state passed in, so both must outlive the
    // returned list.
    std::vector<QueueStep> steps = {
        {"DS2", state.Ds2QueueFolder, "Memo.dS2", state.ActiveSourceFolder,
         [&] { conversion.ConvertDs2QueueFiles(); }},
        {"eU2", state.Eu2QueueFolder, "Talk.eU2", state.ActiveSourceFolder,
         [&] { conversion.ImportEu2Files(); }},
        {"DSS", state.DssQueueFolder, "Rec.dss", state.DssQueueFolder,
         [&] {
             state.DirEntry = "Rec.dss";
             // The step rewrites DirEntry to the WAV's name, so it is set to the recording's name
             // before each call.
             conversion.ConvertDssToWav(state.DirEntry, "0");
         }},
    };
    if (withEw2)
        steps.insert(steps.begin() + 2,
                     {"eW2", state.Ew2QueueFolder, "Note.eW2", state.ActiveSourceFolder,
                      [&] { conversion.ImportEw2Files(); }});
    return steps;
}

} // namespace

// "Bypass" only stops refusing files that cannot be opened exclusively; a
// recording another program holds, or is still writing, is neither converted
// nor moved nor deleted in either mode.
TEST_F(ConversionTest, HeldOrUnfinishedRecordingWaitsInEitherInUseMode) {
    FakeConverter fake;
    conversion.SetConverter(fake.Call());
    int headers = 0;
    conversion.SetHeaderWriter([&](const QString& source, const QString& target) {
        ++headers;
        return Sonahead::AddHdr(source, target);
    });
    const std::vector<QueueStep> steps = QueueSteps(conversion, state, true);
    const QByteArray sound(800, char(0x80));
    for (const QString mode : {"Standard", "Bypass"}) {
        for (const bool held : {true, false}) {
            for (const QueueStep& s : steps) {
                SCOPED_TRACE(QString("%1, %2, %3")
                                 .arg(mode, held ? "held" : "still being written", s.name)
                                 .toStdString());
                EmptyFolders();
                fake.sources.clear();
                headers = 0;
                // The dialogs keep their boxes from case to case, so a case can only be judged by
                // whether the number grew.
                const qsizetype boxes = dialogs.shown().size();
                state.FileInUseTestMode = mode;
                const QString recording = s.folder + s.file;
                std::unique_ptr<ChildHold> hold;
                if (held) {
                    // The file is written as an old one, so its age gives no reason to wait and
                    // the hold is the only thing that can stop the step.
                    WriteOldFile(recording, sound);
                    hold = std::make_unique<ChildHold>(recording);
                    ASSERT_TRUE(hold->IsHeld());
                } else {
                    // Its producer wrote to it a moment ago.
                    QFile f(recording);
                    // The file object closes at the end of this block. During the step nobody has
                    // the recording open, and only its recent time marks it as unfinished.
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write(sound);
                }
                // An arbitrary value that must survive the step: any converter result stored for a
                // recording that was not taken would overwrite it.
                state.ConverterResult = 77;

                s.run();

                EXPECT_EQ(ReadAll(recording), sound);
                EXPECT_EQ(FileOps::ListFiles(s.wavFolder, "*.wav"), QStringList{});
                EXPECT_TRUE(fake.sources.isEmpty());
                EXPECT_EQ(headers, 0);
                EXPECT_EQ(state.ConverterResult, 77);
                EXPECT_EQ(dialogs.shown().size(), boxes);
                EXPECT_FALSE(failure.exitRequested);
                hold.reset();
            }
        }
    }
    EXPECT_EQ(state.DirEntry, "Rec.wav"); // the import lists the WAV's name all the same
}

// Another program may take the recording while it converts: the hold test
// before the delete keeps it in its queue in either mode. A converted one
// waits without its WAV; a rejected one is kept by the failure path.
TEST_F(ConversionTest, RecordingHeldDuringItsConversionIsNeverDeleted) {
    FakeConverter fake;
    std::unique_ptr<ChildHold> hold;
    QString recording;
    // The hold begins inside the conversion, after the step's first look has found the recording
    // free. Only a second test before the delete can notice it.
    fake.during = [&] {
        hold = std::make_unique<ChildHold>(recording);
        ASSERT_TRUE(hold->IsHeld());
    };
    conversion.SetConverter(fake.Call());
    conversion.SetHeaderWriter([&](const QString& source, const QString& target) {
        // The eU2 step uses the header writer and never the converter, so the hook has to be
        // called from here to cover that queue too.
        fake.during();
        return Sonahead::AddHdr(source, target);
    });
    // The eW2 step is left out because it only renames: it has no conversion during which another
    // program could take the file.
    const std::vector<QueueStep> steps = QueueSteps(conversion, state, false);
    const QByteArray sound(800, char(0x80));
    for (const QString mode : {"Standard", "Bypass"}) {
        for (const bool rejected : {false, true}) {
            for (const QueueStep& s : steps) {
                if (rejected && QString(s.name) == "eU2") continue; // no rejection path
                SCOPED_TRACE(QString("%1, %2, %3")
                                 .arg(mode, rejected ? "rejected" : "converted", s.name)
                                 .toStdString());
                EmptyFolders();
                state.FileInUseTestMode = mode;
                fake.result = rejected ? kTonforgeUnsupportedFormat : kTonforgeOk;
                failure.exitRequested = false;
                // The hook reads this variable when it runs, so it must name the current case's
                // recording before the step starts.
                recording = s.folder + s.file;
                WriteOldFile(recording, sound);

                s.run();

                EXPECT_EQ(ReadAll(recording), sound);
                // Holds in both outcomes for different reasons: a converted recording's WAV is
                // taken back, and a rejected one never got a WAV.
                EXPECT_EQ(FileOps::ListFiles(s.wavFolder, "*.wav"), QStringList{});
                // Only a rejected recording that cannot be removed ends the program, since it
                // would fail again at each sweep. A converted one simply waits for the next.
                EXPECT_EQ(failure.exitRequested, rejected);
                if (rejected) {
                    const QString queue =
                        s.folder == state.Ds2QueueFolder ? "dS2Queue" : "dssQueue";
                    // The failure path has made its backup copy and its marker by the time it
                    // finds that the recording must stay.
                    EXPECT_EQ(ReadAll(Backup(queue) + s.file), sound);
                    EXPECT_EQ(ReadAll(ConvErr(queue) + s.file), kConversionErrorMarkerLine);
                }
                // Releases the recording before the next case empties the folders and writes its
                // own.
                hold.reset();
            }
        }
    }
}

// Queues on a share whose change time cannot be trusted (here none is
// reported): a recording finished before the pass is taken in that pass,
// its first look owing it a second one wait later (a DS2 recording by a
// converter that reads it).
TEST_F(ConversionTest, QueuesOnAShareWithoutChangeTimesTakeFinishedRecordingsInOnePass) {
    TestFsMount fs(drive.Path("fs"));
    // Where the test file system cannot be mounted, the test is skipped with the reason instead of
    // failing.
    if (!fs.mounted()) GTEST_SKIP() << fs.reason().toStdString();
    ASSERT_TRUE(fs.setChangeTimes(TestFsMount::ChangeTimes::Zero));
    FakeConverter fake;
    conversion.SetConverter(fake.Call());
    for (const RecorderQueue& row : kRecorderQueues) {
        SCOPED_TRACE(row.queue);
        // What was learned about this file system's clock in one row is dropped, so every queue
        // meets the share as if for the first time.
        velmora::ForgetFileSystemClocks();
        EmptyFolders();
        // The step sees the queue through the mount, while the recording is written and checked in
        // the backing folder behind it.
        state.*row.folder = fs.mountPoint() + "/";
        WriteOldFile(fs.backing() + "/" + row.recording, QByteArray(8000, char(0x80)));
        (conversion.*row.step)();
        // The step was called once only, so the WAV proves that the second look came within the
        // same pass and not at a later sweep.
        EXPECT_EQ(Entries(state.ActiveSourceFolder), QStringList{"memo.wav"});
        EXPECT_TRUE(Entries(fs.backing()).isEmpty());
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
}
