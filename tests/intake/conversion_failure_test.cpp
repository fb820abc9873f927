#include "conversion_fixture.h"
#include "support/fault_injection.h"

#include "platform/media/tonforge_converter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/wav_fixture.h"

#include <cerrno>
#include <utility>

using namespace velmora;
using namespace velmora::test;

namespace {

const QByteArray kMarkerLine = "\"Do Not Delete This File!\"\r\n";

QString ExitText(const QString& path, int result, const QString& pf, const QString& queue) {
    return path + " conversion error " +
           (result < 0 ? QString::number(result) : " " + QString::number(result)) +
           ".\n\n\rVelmora will now exit; the next time you run it this file will be placed into " +
           pf + "/Files/PendingProcessing/" + queue + "/ConvErrBackupFiles.";
}

} // namespace

TEST(ConversionErrorMarker, IsOneQuotedLine) {
    EXPECT_EQ(kConversionErrorMarkerLine, kMarkerLine);
    EXPECT_EQ(kConversionErrorMarkerLine.size(), 28);
}

// The real converter rejects the DS2 recording and the delete fails: marker,
// backup, timers off before the message, then the program's end. The next
// start takes the recording, its WAV and the marker away.
TEST_F(ConversionTest, UndeletableRejectedDs2RecordingEndsTheProgram) {
    WriteSineWav(state.Ds2QueueFolder + "Memo.dS2", 8000, 100);
    WriteOldFile(state.Ds2QueueFolder + "Next.dS2", "ds2");
    WriteOldFile(state.Ds2QueueFolder + "Memo.wav", "half a wav");
    const QByteArray memo = ReadAll(state.Ds2QueueFolder + "Memo.dS2");
    velmora::test::SetDeleteFault(
        [](const QString& path) { return path.endsWith("/Memo.dS2") ? EACCES : 0; });

    conversion.ConvertDs2QueueFiles();

    EXPECT_EQ(ReadAll(ConvErr("dS2Queue") + "Memo.dS2"), kMarkerLine);
    EXPECT_EQ(ReadAll(Backup("dS2Queue") + "Memo.dS2"), memo);
    EXPECT_TRUE(failure.timersStopped);
    EXPECT_EQ(failure.boxesWhenTimersStopped, 0);
    EXPECT_TRUE(failure.exitRequested);
    EXPECT_EQ(failure.boxesAtExit, 1);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - DSS Conversion");
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs.shown()[0].buttons, DialogButtons::Ok);
    EXPECT_EQ(dialogs.shown()[0].text, ExitText(state.Ds2QueueFolder + "Memo.dS2",
                                                kTonforgeUnsupportedFormat, pf, "dS2Queue"));
    // The walk ended there: the next file was not touched, no green light.
    EXPECT_EQ(Entries(state.Ds2QueueFolder), (QStringList{"Memo.dS2", "Memo.wav", "Next.dS2"}));
    EXPECT_EQ(feedback.LightsOf("shapedS2"), QList<LightColor>{LightColor::Yellow});

    // A second failure under the same name adds a line.
    conversion.ConvertDs2QueueFiles();
    EXPECT_EQ(ReadAll(ConvErr("dS2Queue") + "Memo.dS2"), kMarkerLine + kMarkerLine);

    velmora::test::SetDeleteFault(nullptr);
    ClearConversionErrorFolders();
    EXPECT_EQ(Entries(state.Ds2QueueFolder), QStringList{"Next.dS2"});
    EXPECT_FALSE(QFileInfo::exists(ConvErr("dS2Queue")));
    EXPECT_EQ(ReadAll(Backup("dS2Queue") + "Memo.dS2"), memo);
}

// Taken by another workstation while it converts, a rejected DSS recording
// cannot be deleted. (One held before would not be converted at all.)
TEST_F(ConversionTest, HeldRejectedDssRecordingEndsTheProgram) {
    WriteOldFile(state.DssQueueFolder + "Held.dss", QByteArray("garbage\n").repeated(300));
    std::unique_ptr<ChildHold> hold;
    conversion.SetConverter([&](const QString& rate, const QString& source,
                                const QString& target) -> std::optional<int> {
        hold = std::make_unique<ChildHold>(source);
        return TonforgeConverter::ForRate(rate)->WriteFile(source, target);
    });
    QString name = "Held.dss";
    conversion.ConvertDssToWav(name, "0");
    ASSERT_TRUE(hold && hold->IsHeld());
    EXPECT_EQ(name, "Held.wav");
    EXPECT_TRUE(failure.exitRequested);
    EXPECT_EQ(ReadAll(ConvErr("dssQueue") + "Held.dss"), kMarkerLine);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_NE(state.ConverterResult, 0);
    EXPECT_EQ(dialogs.shown()[0].text,
              ExitText(state.DssQueueFolder + "Held.dss", state.ConverterResult, pf, "dssQueue"));
    EXPECT_TRUE(QFileInfo::exists(state.DssQueueFolder + "Held.dss"));

    hold.reset();
    ClearConversionErrorFolders();
    EXPECT_TRUE(Entries(state.DssQueueFolder).isEmpty());
    EXPECT_EQ(Entries(Backup("dssQueue")), QStringList{"Held.dss"});
    EXPECT_FALSE(QFileInfo::exists(ConvErr("dssQueue")));
}

// A recording in an import sub-folder: its marker lies in a sub-folder of the
// same number, and the next start clears it from that sub-folder.
TEST_F(ConversionTest, UndeletableRecordingInAnImportSubfolder) {
    const QString sub = state.DssQueueFolder + "2/";
    WriteOldFile(sub + "Rec.dss", "garbage");
    velmora::test::SetDeleteFault(
        [](const QString& path) { return path.endsWith("/Rec.dss") ? EACCES : 0; });
    QString name = "Rec.dss";
    conversion.ConvertDssToWav(name, "2");
    EXPECT_TRUE(failure.exitRequested);
    EXPECT_EQ(ReadAll(ConvErr("dssQueue") + "2/Rec.dss"), kMarkerLine);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith(sub + "Rec.dss conversion error "));
    WriteOldFile(sub + "rec.WAV", ""); // as an earlier converter might have left

    velmora::test::SetDeleteFault(nullptr);
    ClearConversionErrorFolders();
    EXPECT_TRUE(Entries(sub).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ConvErr("dssQueue")));
    EXPECT_EQ(Entries(Backup("dssQueue")), QStringList{"Rec.dss"});
}

// Without a whole backup copy the recording is not deleted.
TEST_F(ConversionTest, RecordingWithoutABackupCopyStaysQueued) {
    WriteOldFile(state.Ds2QueueFolder + "Memo.dS2", "ds2 sound");
    WriteOldFile(pf + "/Files/PendingProcessing/dS2Queue/ConvErrBackupFiles",
                 "a file, not a folder");
    conversion.ConvertDs2QueueFiles();
    EXPECT_TRUE(failure.exitRequested);
    EXPECT_EQ(ReadAll(ConvErr("dS2Queue") + "Memo.dS2"), kMarkerLine);
    EXPECT_EQ(ReadAll(state.Ds2QueueFolder + "Memo.dS2"), "ds2 sound");

    ClearConversionErrorFolders(); // still nowhere to put it
    EXPECT_EQ(ReadAll(state.Ds2QueueFolder + "Memo.dS2"), "ds2 sound");
}

// The backup folder keeps every rejected recording: one of the same name but
// other content stays, and the new copy is numbered beside it.
TEST_F(ConversionTest, BackupCopyNeverReplacesAnEarlierRecording) {
    struct Case {
        const char* what;
        const char* earlierName;
        QByteArray earlier;
        bool deleteFails;
        QStringList expected;
    } cases[] = {
        {"same name, other recording", "Memo.dS2", "earlier", false, {"Memo.dS2", "Memo_1.dS2"}},
        {"other spelling", "MEMO.DS2", "earlier", false, {"MEMO.DS2", "Memo_1.dS2"}},
        {"the same recording again", "Memo.dS2", "ds2 sound", false, {"Memo.dS2"}},
        // The exit path copies again only without a whole copy: no duplicate.
        {"undeletable", "Memo.dS2", "earlier", true, {"Memo.dS2", "Memo_1.dS2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(Backup("dS2Queue")).removeRecursively();
        WriteOldFile(Backup("dS2Queue") + c.earlierName, c.earlier);
        WriteOldFile(state.Ds2QueueFolder + "Memo.dS2", "ds2 sound");
        failure.exitRequested = false;
        velmora::test::SetDeleteFault([&](const QString& path) {
            return c.deleteFails && path.endsWith("/Memo.dS2") ? EACCES : 0;
        });

        EXPECT_EQ(HandleFailedConversion("dS2Queue", state.Ds2QueueFolder, "Memo.dS2", QString(),
                                         state, dialogs, failure),
                  !c.deleteFails);
        velmora::test::SetDeleteFault(nullptr);

        EXPECT_EQ(failure.exitRequested, c.deleteFails);
        EXPECT_EQ(Entries(state.Ds2QueueFolder).isEmpty(), !c.deleteFails);
        EXPECT_EQ(Entries(Backup("dS2Queue")), c.expected);
        EXPECT_EQ(ReadAll(Backup("dS2Queue") + c.earlierName), c.earlier);
        EXPECT_EQ(ReadAll(Backup("dS2Queue") + c.expected.last()), "ds2 sound");
        QFile::remove(state.Ds2QueueFolder + "Memo.dS2");
    }
}

// A recording rewritten while its backup copy was made (its writer's clock
// behind, so its time looks settled) stays: the copy no longer matches it.
TEST_F(ConversionTest, RecordingChangedWhileCopiedStaysQueued) {
    const QString memo = state.Ds2QueueFolder + "Memo.dS2";
    WriteOldFile(memo, "ds2 sound");
    bool rewritten = false;
    velmora::test::SetRenameFault([&](const QString&, const QString& to) {
        if (to.startsWith(Backup("dS2Queue")) && !std::exchange(rewritten, true))
            WriteOldFile(memo, "ds2 sound, and more");
        return 0;
    });
    EXPECT_FALSE(HandleFailedConversion("dS2Queue", state.Ds2QueueFolder, "Memo.dS2", QString(),
                                        state, dialogs, failure));
    velmora::test::SetRenameFault(nullptr);
    EXPECT_TRUE(rewritten);
    EXPECT_EQ(ReadAll(memo), "ds2 sound, and more");
}

TEST_F(ConversionTest, RecordingGoneMeanwhileNeedsNothing) {
    EXPECT_TRUE(HandleFailedConversion("dS2Queue", state.Ds2QueueFolder, "Gone.dS2", QString(),
                                       state, dialogs, failure));
    EXPECT_FALSE(failure.exitRequested);
    EXPECT_FALSE(QFileInfo::exists(ConvErr("dS2Queue")));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ConversionTest, StartUpClearance) {
    const QString ds2 = state.Ds2QueueFolder;
    const QString dss = state.DssQueueFolder;
    // A marker in other letter case finds its recording; its backup is whole.
    WriteOldFile(ConvErr("dS2Queue") + "Memo.DS2", kMarkerLine);
    WriteOldFile(ds2 + "Memo.DS2", "ds2");
    WriteOldFile(ds2 + "Memo.wav", "wav");
    WriteOldFile(Backup("dS2Queue") + "Memo.DS2", "ds2");
    // Two DSS markers: one per start. The first has a short backup, the
    // second none: both recordings are moved into the backup folder.
    WriteOldFile(ConvErr("dssQueue") + "A.DSS", kMarkerLine);
    WriteOldFile(ConvErr("dssQueue") + "B.dss", kMarkerLine);
    WriteOldFile(dss + "a.dss", "a-sound");
    WriteOldFile(Backup("dssQueue") + "A.DSS", "a-");
    WriteOldFile(dss + "B.dss", "b-sound");
    WriteOldFile(dss + "B.wav", "");
    WriteOldFile(dss + "Other.dss", "other");

    ClearConversionErrorFolders();
    EXPECT_TRUE(Entries(ds2).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ConvErr("dS2Queue")));
    EXPECT_EQ(ReadAll(Backup("dS2Queue") + "Memo.DS2"), "ds2");
    EXPECT_EQ(Entries(dss), (QStringList{"B.dss", "B.wav", "Other.dss"}));
    EXPECT_EQ(Entries(ConvErr("dssQueue")), QStringList{"B.dss"});
    // The short copy of another spelling is another file: both stay.
    EXPECT_EQ(Entries(Backup("dssQueue")), (QStringList{"A.DSS", "a_1.dss"}));
    EXPECT_EQ(ReadAll(Backup("dssQueue") + "A.DSS"), "a-");
    EXPECT_EQ(ReadAll(Backup("dssQueue") + "a_1.dss"), "a-sound");

    ClearConversionErrorFolders();
    EXPECT_EQ(Entries(dss), QStringList{"Other.dss"});
    EXPECT_FALSE(QFileInfo::exists(ConvErr("dssQueue")));
    EXPECT_EQ(ReadAll(Backup("dssQueue") + "B.dss"), "b-sound");

    // Nothing marked: nothing changes.
    ClearConversionErrorFolders();
    EXPECT_EQ(Entries(dss), QStringList{"Other.dss"});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ConversionTest, QuarantineOfDssWithAnEmptyWav) {
    const QString dss = state.DssQueueFolder;
    const QString unplayable = pf + "/Files/InQueue/UnplayableDSS/";
    WriteOldFile(dss + "A.DSS", "a-sound");
    WriteOldFile(dss + "a.wav", "");
    WriteOldFile(dss + "B.dss", "b-sound");
    WriteOldFile(dss + "B.wav", "x");
    WriteOldFile(dss + "C.dss", "c-sound");
    WriteOldFile(dss + "2/D.dss", "d-sound");
    WriteOldFile(dss + "2/D.wav", "");
    WriteOldFile(unplayable + "A.dss", "earlier");

    QuarantineUnconvertedDss(dialogs);

    EXPECT_EQ(Entries(dss), (QStringList{"B.dss", "B.wav", "C.dss"}));
    EXPECT_EQ(Entries(dss + "2"), (QStringList{"D.dss", "D.wav"}));
    EXPECT_EQ(ReadAll(unplayable + "A.dss"), "earlier");
    EXPECT_EQ(ReadAll(unplayable + "A_1.DSS"), "a-sound");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Unconverted DSS File");
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Warning);
    // The warning names the name the recording has now.
    EXPECT_EQ(dialogs.shown()[0].text,
              "The following .DSS file can not be converted.\n\rA_1.DSS\n\n\r"
              "It has been moved to Velmora's \\InQueue\\UnplayableDSS folder.");
}

// A recording that cannot be moved aside stays in the queue, and the
// warning says so instead of telling it moved.
TEST_F(ConversionTest, QuarantineThatCannotMoveSaysSo) {
    const QString dss = state.DssQueueFolder;
    WriteOldFile(dss + "A.dss", "a-sound");
    WriteOldFile(dss + "A.wav", "");
    velmora::test::SetRenameFault(
        [](const QString& from, const QString&) { return from.endsWith("/A.dss") ? EACCES : 0; });
    QuarantineUnconvertedDss(dialogs);
    velmora::test::SetRenameFault(nullptr);

    EXPECT_EQ(Entries(dss), QStringList{"A.dss"});
    EXPECT_EQ(ReadAll(dss + "A.dss"), "a-sound");
    EXPECT_FALSE(QFileInfo::exists(pf + "/Files/InQueue/UnplayableDSS/A.dss"));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Unconverted DSS File");
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs.shown()[0].text,
              "The following .DSS file can not be converted.\n\rA.dss\n\n\r"
              "It could not be moved to Velmora's \\InQueue\\UnplayableDSS folder and stays "
              "in the DSS queue.");
}

// A recording taken out of the queue by someone else between the listing and
// its move was quarantined by nobody: no warning tells it moved. Its empty
// WAV goes all the same.
TEST_F(ConversionTest, QuarantineOfARecordingGoneMeanwhileTellsNothing) {
    const QString dss = state.DssQueueFolder;
    const QString unplayable = pf + "/Files/InQueue/UnplayableDSS";
    WriteOldFile(dss + "A.dss", "a-sound");
    WriteOldFile(dss + "A.wav", "");
    // Gone as the move looks into the quarantine folder for its name.
    velmora::test::ScopedListingFault gone(
        [&](const QString& folder, velmora::test::ListingStep step) {
            if (step == velmora::test::ListingStep::Open && QDir(folder) == QDir(unplayable))
                QFile::remove(dss + "A.dss");
            return 0;
        });
    QuarantineUnconvertedDss(dialogs);

    EXPECT_TRUE(Entries(dss).isEmpty());
    EXPECT_TRUE(QDir(unplayable).isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(ConversionTest, StartUpStepsOnAFreshInstallChangeNothing) {
    QDir(pf + "/Files").removeRecursively();
    ClearConversionErrorFolders();
    QuarantineUnconvertedDss(dialogs);
    EXPECT_FALSE(QFileInfo::exists(pf + "/Files"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}
