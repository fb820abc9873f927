// The FTP queue passes: stops, warnings, lights and labels, and moves that
// must never lose a file.
#include "intake/conversion_failure.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_system_clock.h"
#include "platform/core/open_writers.h"
#include "routing_fixture.h"
#include "support/dropped_capabilities.h"
#include "support/fault_injection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <functional>
#include <optional>

#include <cerrno>
#include <memory>
#include <vector>

#include <linux/capability.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

TEST_F(RoutingTest, EmptyQueueTurnsTheLightGreenAndShowsNoLabel) {
    Routing().RouteFtpQueueFiles();
    EXPECT_EQ(feedback.lights.value("shapeFtp"), LightColor::Green);
    EXPECT_TRUE(feedback.labelChanges.isEmpty());
    // A fresh recorder, since the green left by the first pass would otherwise satisfy the check
    // on the second.
    feedback = RecordingFeedback();
    Routing().MoveFtpQueueDocuments();
    EXPECT_EQ(feedback.lights.value("shapeFtp"), LightColor::Green);
    EXPECT_TRUE(feedback.labelChanges.isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// With the flag set both FTP routines return before they touch a file, a light or a label, which
// is why the maps are expected to be empty rather than to hold a colour. The sort of the source
// folder does not ask the flag, so c.doc still reaches its documents folder.
TEST_F(RoutingTest, EditionMarkerStopsBothFtpRoutinesButNotTheSort) {
    run.FerrovantEdition = true;
    Queue("a.wav");
    Queue("b.doc");
    Source("c.doc");
    Routing().RouteFtpQueueFiles();
    Routing().MoveFtpQueueDocuments();
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "a.wav"));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "b.doc"));
    EXPECT_TRUE(feedback.lights.isEmpty());
    EXPECT_TRUE(feedback.labelChanges.isEmpty());
    Routing().SortInQueueFiles();
    EXPECT_TRUE(Exists(P("Files/Documents/InQueue/c.doc")));
}

// The name of the file being downloaded counts only while the button offers to disconnect. With
// "Connect" the name is a leftover and a.wav is routed like b.wav. As a.wav is the first in the
// queue, a stop there comes before any label is set, and b.wav behind it waits too.
TEST_F(RoutingTest, FileBeingDownloadedFirstLeavesTheQueueAlone) {
    struct Case {
        const char* caption;
        bool stops;
    };
    // The ampersand marks the shortcut letter of a caption and can stand before any letter, so the
    // comparison must give the same answer with and without it.
    for (const Case& c : {Case{"Disconnect", true}, Case{"Disconnec&t", true},
                          Case{"Connect", false}, Case{"C&onnect", false}}) {
        QDir(run.FtpQueueFolder).removeRecursively();
        QDir(run.ActiveSourceFolder).removeRecursively();
        QDir().mkpath(run.ActiveSourceFolder);
        Queue("a.wav");
        Queue("b.wav");
        run.DownloadingFileName = "a.wav";
        view.caption = c.caption;
        feedback = RecordingFeedback();
        // Seeded so that the two outcomes differ: a pass that stops leaves Yellow as it was, a
        // pass that runs to its end overwrites it with Green.
        feedback.lights["shapeFtp"] = LightColor::Yellow;

        Routing().RouteFtpQueueFiles();

        EXPECT_EQ(Exists(run.FtpQueueFolder + "a.wav"), c.stops) << c.caption;
        EXPECT_EQ(Exists(run.FtpQueueFolder + "b.wav"), c.stops) << c.caption;
        EXPECT_EQ(feedback.labelChanges.isEmpty(), c.stops) << c.caption;
        EXPECT_EQ(feedback.lights.value("shapeFtp"),
                  c.stops ? LightColor::Yellow : LightColor::Green)
            << c.caption;
    }
}

// A stop in the middle of the queue differs from one at its head. a.wav has already been moved and
// the labels are up, and they stay up because the pass breaks off without its closing steps; for
// the same reason the light keeps its old colour. c.wav waits although nothing holds it.
TEST_F(RoutingTest, FileBeingDownloadedLaterStopsThePassThere) {
    Queue("a.wav");
    Queue("b.wav");
    Queue("c.wav");
    run.DownloadingFileName = "b.wav";
    view.caption = "Disconnect";
    feedback.lights["shapeFtp"] = LightColor::Yellow;

    Routing().RouteFtpQueueFiles();

    EXPECT_TRUE(Exists(run.ActiveSourceFolder + "a.wav"));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "b.wav"));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "c.wav"));
    EXPECT_TRUE(feedback.LabelsShown());
    EXPECT_EQ(feedback.lights.value("shapeFtp"), LightColor::Yellow);

    // The documents routine does not stop there.
    Queue("d.doc");
    // Both dictations have to leave the queue, because the documents routine ends at the first
    // dictation it meets and would never get as far as d.doc.
    QFile::remove(run.FtpQueueFolder + "b.wav");
    QFile::remove(run.FtpQueueFolder + "c.wav");
    run.DownloadingFileName = "d.doc";
    Routing().MoveFtpQueueDocuments();
    EXPECT_TRUE(Exists(P("Files/Documents/Clinic A/d.doc")));
}

// Only the name exactly as it is being downloaded waits: one that differs
// in letter case is another file, already whole, and is routed.
TEST_F(RoutingTest, AFileNamedLikeTheDownloadInAnotherCaseIsRouted) {
    Queue("A.wav");
    run.DownloadingFileName = "a.wav";
    // Without a caption that tells of a running connection the download name would not count at
    // all, and the test would pass whatever the comparison did with letter case.
    view.caption = "Disconnect";

    Routing().RouteFtpQueueFiles();

    EXPECT_TRUE(Exists(run.ActiveSourceFolder + "A.wav"));
    EXPECT_FALSE(Exists(run.FtpQueueFolder + "A.wav"));
}

// A held file does not end the pass: a.wav and c.wav are passed over, b.wav between them is moved,
// and the pass closes as usual with a green light and cleared labels. That is what sets a held
// file apart from one still being downloaded, which stops everything behind it.
TEST_F(RoutingTest, LockedFirstFileIsSilentLaterOnesAreWarned) {
    Queue("a.wav");
    Queue("b.wav");
    Queue("c.wav");
    ChildHold holdA(run.FtpQueueFolder + "a.wav");
    ChildHold holdC(run.FtpQueueFolder + "c.wav");
    ASSERT_TRUE(holdA.IsHeld() && holdC.IsHeld());

    Routing().RouteFtpQueueFiles();

    EXPECT_TRUE(Exists(run.FtpQueueFolder + "a.wav"));
    EXPECT_TRUE(Exists(run.ActiveSourceFolder + "b.wav"));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "c.wav"));
    // Two files are held but one dialog is expected. The hold on a.wav, at the head of the queue,
    // brings no message; c.wav, met later, is the one named.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Downloaded File Is Locked");
    EXPECT_EQ(dialogs.shown()[0].text,
              "Can not show c.wav in the Available list yet.  Please Refresh List in a few "
              "minutes, or exit and restart Velmora.");
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Warning);
    EXPECT_EQ(feedback.lights.value("shapeFtp"), LightColor::Green);
    EXPECT_TRUE(feedback.LabelsHidden());

    // The documents routine passes over held files without a word.
    Queue("d.doc");
    Queue("e.doc");
    ChildHold holdE(run.FtpQueueFolder + "e.doc");
    dialogs = ScriptedDialogs();
    // The two dictations would end the documents pass before d.doc, so they are released and then
    // removed. Only e.doc is still held when the routine runs, and the fresh dialogs show whether
    // it says anything about it.
    holdA.Release();
    QFile::remove(run.FtpQueueFolder + "a.wav");
    holdC.Release();
    QFile::remove(run.FtpQueueFolder + "c.wav");
    Routing().MoveFtpQueueDocuments();
    EXPECT_TRUE(Exists(P("Files/Documents/Clinic A/d.doc")));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "e.doc"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// The flag is looked at after a file has been dealt with, not before, so a pass started with the
// flag already set still moves one file. Unlike the stop at a download, this one goes through the
// closing steps: the light turns green and the labels are cleared.
TEST_F(RoutingTest, HaltFlagEndsTheFtpPassesAfterTheCurrentFile) {
    run.HaltAvailableRefresh = true;
    Queue("a.wav");
    Queue("b.wav");
    Queue("c.doc");
    Queue("d.doc");
    Routing().RouteFtpQueueFiles();
    EXPECT_TRUE(Exists(run.ActiveSourceFolder + "a.wav"));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "b.wav"));
    EXPECT_EQ(feedback.lights.value("shapeFtp"), LightColor::Green);
    EXPECT_TRUE(feedback.LabelsHidden());

    // b.wav sorts before the documents and would end the routine before it moved c.doc.
    QFile::remove(run.FtpQueueFolder + "b.wav");
    Routing().MoveFtpQueueDocuments();
    EXPECT_TRUE(Exists(P("Files/Documents/Clinic A/c.doc")));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "d.doc"));
}

// Missing or there but unreadable: either routine reports the queue and
// moves nothing.
TEST_F(RoutingTest, UnreadableFtpQueueIsReportedAndTurnsTheLightRed) {
    // The four rounds pair two faults with two routines: 0 and 1 have no folder, 2 and 3 have a
    // folder that can't be listed; even numbers run the routing, odd ones the documents routine.
    // Round 3, for example, is the documents routine on an unreadable folder.
    for (int routine = 0; routine < 4; ++routine) {
        const bool unreadable = routine >= 2;
        SCOPED_TRACE(routine);
        QDir(run.FtpQueueFolder).removeRecursively();
        if (unreadable) {
            Queue("a.wav");
            Queue("b.doc");
        }
        // Null in the first two rounds, where the missing folder is itself the failure. The fault
        // lasts to the end of the round, so it is gone before the next one sets up its files.
        ScopedListingFault fault(unreadable ? FolderCannotBeOpened(run.FtpQueueFolder) : nullptr);
        dialogs = ScriptedDialogs();
        feedback = RecordingFeedback();
        if (routine % 2 == 0)
            Routing().RouteFtpQueueFiles();
        else
            Routing().MoveFtpQueueDocuments();
        if (unreadable) {
            // The keys cover the whole drive, so a file that was moved anywhere else would show up
            // here as well as one that vanished.
            EXPECT_EQ(AllFiles().keys(), (QStringList{"Files/PendingProcessing/FtpQueue/a.wav",
                                                      "Files/PendingProcessing/FtpQueue/b.doc"}));
        }
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].title, "Velmora - Ftp Queue Path");
        EXPECT_EQ(dialogs.shown()[0].text, "The path " + run.FtpQueueFolder +
                                               " can not be accessed, please try again later.");
        EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Information);
        EXPECT_EQ(feedback.lights.value("shapeFtp"), LightColor::Red);
        EXPECT_TRUE(feedback.labelChanges.isEmpty());
    }
}

// The quarantine comes before the check of the work folder, because it lies under the program
// folder and doesn't need the other. So a.DS2 is still moved away. b.doc then meets the check and
// stops the pass, although a document would not have gone to the work folder either, and c.wav is
// never reached.
TEST_F(RoutingTest, MissingWorkFolderStopsAtTheFirstFileNotQuarantined) {
    // Nothing creates this folder, and that is the whole fault: the path is set but leads nowhere.
    run.ActiveSourceFolder = drive.Path("Shared/Pool/");
    view.filterName = "Night Shift";
    Queue("a.DS2");
    Queue("b.doc");
    Queue("c.wav");
    feedback.lights["shapeFtp"] = LightColor::Yellow;

    Routing().RouteFtpQueueFiles();

    EXPECT_TRUE(Exists(P("Files/InQueue/UnplayableDS2/a.DS2")));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "b.doc"));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "c.wav"));
    ASSERT_EQ(Titles(),
              (QStringList{"Velmora - DS2 File", "Velmora - Work Filter Path Inaccessible"}));
    // Index 1, because the warning about the quarantined a.DS2 comes first.
    EXPECT_EQ(dialogs.shown()[1].text,
              "Can not parse downloaded files to the Available list because the Work Filter: "
              "Night Shift is not accessible.\n\n\rCheck the Work Filters setting and then click "
              "Refresh List to try again.");
    EXPECT_EQ(dialogs.shown()[1].icon, DialogIcon::Warning);
    EXPECT_TRUE(feedback.LabelsShown());
    EXPECT_EQ(feedback.lights.value("shapeFtp"), LightColor::Yellow);
}

// Only a file of the same name and the same content is replaced; any other
// file at the target stays and the arriving one is numbered beside it.
TEST_F(RoutingTest, ArrivingFileNeverReplacesAnotherFileAtTheTarget) {
    struct Case {
        const char* arriving;
        const char* existing; // relative to the program folder
        QByteArray existingData;
        bool readOnly;
        bool documentsRoutine;
        // The complete set of files on the drive after the pass, with contents, so it also tells
        // that the queue has been emptied.
        QMap<QString, QByteArray> expected;
    };
    // Two questions decide a row. A clash is looked for without regard to letter case, so talk.wav
    // meets TALK.WAV; but replacing needs the exact name too, so those two stay side by side even
    // with equal contents. Where the extension changes on the way, the clash is judged on the new
    // name: memo.SU2 becomes memo.eU2, finds one there and ends as memo_1.eU2.
    const Case cases[] = {
        {"talk.wav",
         "Files/InQueue/talk.wav",
         "new",
         false,
         false,
         {{"Files/InQueue/talk.wav", "new"}}},
        {"talk.wav",
         "Files/InQueue/talk.wav",
         "old",
         false,
         false,
         {{"Files/InQueue/talk.wav", "old"}, {"Files/InQueue/talk_1.wav", "new"}}},
        {"talk.wav",
         "Files/InQueue/talk.wav",
         "old",
         true,
         false,
         {{"Files/InQueue/talk.wav", "old"}, {"Files/InQueue/talk_1.wav", "new"}}},
        {"talk.wav",
         "Files/InQueue/TALK.WAV",
         "new",
         false,
         false,
         {{"Files/InQueue/TALK.WAV", "new"}, {"Files/InQueue/talk_1.wav", "new"}}},
        {"Letter.docx",
         "Files/Documents/Clinic A/letter.docx",
         "old",
         false,
         false,
         {{"Files/Documents/Clinic A/letter.docx", "old"},
          {"Files/Documents/Clinic A/Letter_1.docx", "new"}}},
        {"Letter.docx",
         "Files/Documents/Clinic A/letter.docx",
         "old",
         false,
         true,
         {{"Files/Documents/Clinic A/letter.docx", "old"},
          {"Files/Documents/Clinic A/Letter_1.docx", "new"}}},
        {"memo.SU2",
         "Files/PendingProcessing/eU2Queue/memo.eU2",
         "old",
         false,
         false,
         {{"Files/PendingProcessing/eU2Queue/memo.eU2", "old"},
          {"Files/PendingProcessing/eU2Queue/memo_1.eU2", "new"}}},
        {"talk.M4A",
         "Files/InQueue/talk.M4v",
         "old",
         false,
         false,
         {{"Files/InQueue/talk.M4v", "old"}, {"Files/InQueue/talk_1.M4v", "new"}}},
    };
    for (const Case& c : cases) {
        QDir(P("Files")).removeRecursively();
        QDir().mkpath(run.ActiveSourceFolder);
        QDir().mkpath(run.FtpQueueFolder);
        WriteOldFile(P(c.existing), c.existingData);
        // On Linux a file's own mode doesn't stop a rename over it, since that takes write
        // permission on the folder. The read-only row therefore needs the same care from the
        // routing as the writable one.
        if (c.readOnly) QFile::setPermissions(P(c.existing), QFileDevice::ReadOwner);
        Queue(c.arriving, "new");

        if (c.documentsRoutine)
            Routing().MoveFtpQueueDocuments();
        else
            Routing().RouteFtpQueueFiles();

        // Comparing everything also catches a leftover in the queue or a half-made copy. In the
        // row with equal contents the loop below checks nothing, as the single expected path is
        // the existing one.
        EXPECT_EQ(AllFiles(), c.expected) << c.arriving << " onto " << c.existing;
        // The run-time path names where the arriving file went.
        for (const QString& key : c.expected.keys())
            if (key != c.existing)
                EXPECT_EQ(run.NewFilePath, P(key)) << c.arriving << " onto " << c.existing;
    }
}

// The earlier file must not be removed to make room before the move is known to work, and the
// arriving one must not leave the queue until then. The contents are compared on both sides, since
// mere existence would not show which of the two survived.
TEST_F(RoutingTest, FailedReplacingMoveLeavesBothFilesInPlace) {
    struct Case {
        const char* name;
        const char* target; // relative to the program folder
        bool documentsRoutine;
    };
    const Case cases[] = {
        {"talk.wav", "Files/InQueue/talk.wav", false},
        {"memo.SU2", "Files/PendingProcessing/eU2Queue/memo.eU2", false},
        {"letter.doc", "Files/Documents/Clinic A/letter.doc", false},
        {"letter.doc", "Files/Documents/Clinic A/letter.doc", true},
    };
    for (const Case& c : cases) {
        QDir(P("Files")).removeRecursively();
        QDir().mkpath(run.ActiveSourceFolder);
        WriteOldFile(P(c.target), "old");
        Queue(c.name, "new");
        Queue("zz.wav", "next"); // the pass goes on after the failure
        const QString targetFolder = QFileInfo(P(c.target)).path();
        // The target folder cannot be written.
        velmora::test::SetRenameFault([&](const QString&, const QString& to) {
            // The result is the error the rename fails with, and 0 lets it go ahead. The test is
            // on the folder, not on one name, so a numbered name tried as a way out fails just the
            // same.
            return to.startsWith(targetFolder + "/") ? EACCES : 0;
        });

        if (c.documentsRoutine)
            Routing().MoveFtpQueueDocuments();
        else
            Routing().RouteFtpQueueFiles();
        // Has to be cleared within the round: the lambda refers to targetFolder, which ends with
        // it.
        velmora::test::SetRenameFault(nullptr);

        EXPECT_EQ(ReadAll(run.FtpQueueFolder + c.name), "new") << c.name;
        EXPECT_EQ(ReadAll(P(c.target)), "old") << c.name;
        // zz.wav can't arrive in two kinds of row. In the talk.wav row its own target is the
        // folder that refuses renames, and the documents routine does not move dictations. In the
        // others it shows that one failed move doesn't end the pass.
        if (!c.documentsRoutine && QString(c.target) != "Files/InQueue/talk.wav") {
            EXPECT_TRUE(Exists(run.ActiveSourceFolder + "zz.wav")) << c.name;
        }
    }
}

// The contents differ, so without the hold the arriving file would be put beside the old one as
// talk_1.wav. With it the file waits in the queue under its own name, and a later pass can decide
// again.
TEST_F(RoutingTest, TargetHeldByAnotherWorkstationIsNotReplaced) {
    Source("talk.wav", "old");
    Queue("talk.wav", "new");
    ChildHold hold(run.ActiveSourceFolder + "talk.wav");
    ASSERT_TRUE(hold.IsHeld());
    Routing().RouteFtpQueueFiles();
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "talk.wav"), "old");
    EXPECT_EQ(ReadAll(run.FtpQueueFolder + "talk.wav"), "new");
}

// "Bypass" switches the in-use test off, never the hold test: what another
// workstation holds stays where it is, whichever routine meets it.
TEST_F(RoutingTest, HeldFilesStayPutInBypassToo) {
    run.FileInUseTestMode = QStringLiteral("Bypass");
    const struct {
        const char* name;
        // Runs before the hold is taken, because the file has to exist before a second process can
        // hold it.
        std::function<QString()> arrange; // returns the held file
        std::function<void()> route;
        std::function<void()> check;
    } cases[] = {
        {"sorted from the source",
         [&] {
             Source("held.doc", "held");
             return run.ActiveSourceFolder + "held.doc";
         },
         [&] { Routing().SortInQueueFiles(); },
         [&] { EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "held.doc"), "held"); }},
        {"routed from the FTP queue",
         [&] {
             Queue("first.wav", "first");
             // Placed behind first.wav so that the held file is met in the middle of a pass, after
             // a move that succeeded, and not at the head of the queue, where a held file is
             // treated differently.
             Queue("held.wav", "held");
             return run.FtpQueueFolder + "held.wav";
         },
         [&] { Routing().RouteFtpQueueFiles(); },
         [&] {
             EXPECT_EQ(ReadAll(run.FtpQueueFolder + "held.wav"), "held");
             EXPECT_FALSE(Exists(run.ActiveSourceFolder + "held.wav"));
         }},
        {"target in the source",
         [&] {
             Source("talk.wav", "old");
             Queue("talk.wav", "new");
             return run.ActiveSourceFolder + "talk.wav";
         },
         [&] { Routing().RouteFtpQueueFiles(); },
         [&] {
             EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "talk.wav"), "old");
             EXPECT_EQ(ReadAll(run.FtpQueueFolder + "talk.wav"), "new");
         }},
        {"document to its folder",
         [&] {
             Queue("held.doc", "held");
             return run.FtpQueueFolder + "held.doc";
         },
         [&] { Routing().MoveFtpQueueDocuments(); },
         [&] { EXPECT_EQ(ReadAll(run.FtpQueueFolder + "held.doc"), "held"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(run.ActiveSourceFolder).removeRecursively();
        QDir(run.FtpQueueFolder).removeRecursively();
        const QString held = c.arrange();
        ChildHold hold(held);
        ASSERT_TRUE(hold.IsHeld());
        dialogs = ScriptedDialogs();
        c.route();
        c.check();
    }
}

TEST_F(RoutingTest, FailedM4aRenameNeverTouchesTheFileAtTheTarget) {
    Source("talk.m4v", "kept");
    Queue("talk.m4a", "arriving");
    velmora::test::SetRenameFault([&](const QString& from, const QString&) {
        // Keyed to the name the file leaves rather than the one it goes to, so it hits any attempt
        // to move talk.m4a out of the queue, whatever name is tried at the target.
        return from.endsWith("talk.m4a") ? EACCES : 0;
    });
    Routing().RouteFtpQueueFiles();
    velmora::test::SetRenameFault(nullptr);
    EXPECT_EQ(ReadAll(run.ActiveSourceFolder + "talk.m4v"), "kept");
    EXPECT_EQ(ReadAll(run.FtpQueueFolder + "talk.m4a"), "arriving");
}

// The numbers are found from what lies in the quarantine folder, not counted per routine. The FTP
// pass gives _1 and then _2 to later arrivals, and the sort of the source folder goes on with _3.
// Four files end up there with three warnings, since the first was put there by the test itself.
TEST_F(RoutingTest, QuarantineClashKeepsBothFiles) {
    WriteOldFile(P("Files/InQueue/UnplayableDS2/rec.DS2"), "first");
    Queue("rec.DS2", "second");
    Routing().RouteFtpQueueFiles();
    Queue("rec.DS2", "third");
    Routing().RouteFtpQueueFiles();
    Source("rec.DS2", "fourth");
    Routing().SortInQueueFiles();

    const QString q = P("Files/InQueue/UnplayableDS2/");
    EXPECT_EQ(FileOps::ListFiles(q),
              (QStringList{"rec.DS2", "rec_1.DS2", "rec_2.DS2", "rec_3.DS2"}));
    EXPECT_EQ(ReadAll(q + "rec.DS2"), "first");
    EXPECT_EQ(ReadAll(q + "rec_1.DS2"), "second");
    EXPECT_EQ(ReadAll(q + "rec_2.DS2"), "third");
    EXPECT_EQ(ReadAll(q + "rec_3.DS2"), "fourth");
    EXPECT_EQ(Titles().count("Velmora - DS2 File"), 3);
    // Each warning names the name the file has now.
    const QStringList moved{"rec_1.DS2", "rec_2.DS2", "rec_3.DS2"};
    ASSERT_EQ(dialogs.shown().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialogs.shown()[i].text,
                  "DS2 files can not be played.\n\r\rSet the recorder to DSS recording "
                  "mode!\n\n\r" +
                      moved[i] + " has been moved to Velmora\\Files\\InQueue\\UnplayableDS2");
}

// An empty DSS file is bound for quarantine, and the warning about it does not depend on the move.
// The exact list of titles also shows that the failed move adds no second message.
TEST_F(RoutingTest, FailedQuarantineMoveKeepsTheFileAndStillWarns) {
    Queue("zero.DSS", "");
    velmora::test::SetRenameFault([](const QString&, const QString& to) {
        return to.contains("UnplayableDSS") ? EACCES : 0;
    });
    Routing().RouteFtpQueueFiles();
    velmora::test::SetRenameFault(nullptr);
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "zero.DSS"));
    EXPECT_EQ(Titles(), QStringList{"Velmora - Zero Length DSS File"});
}

// The folder name becomes part of a path below Files/Documents, so a name that climbs out, adds a
// level or hides the folder is refused. A refusal concerns documents alone: c.wav behind them is
// still routed. Three passes over the same queue may bring up one dialog in total, although each
// runs on a new router.
TEST_F(RoutingTest, HostileFtpFolderNameKeepsDocumentsQueuedAndTellsOnce) {
    for (const char* name : {"../escape", "..", "a/b", "a\\b", ".hidden"}) {
        QDir(P("Files")).removeRecursively();
        QDir().mkpath(run.FtpQueueFolder);
        QDir().mkpath(run.ActiveSourceFolder);
        dialogs = ScriptedDialogs();
        // The refused name is remembered in the run state, which outlives the routers. Cleared
        // here so that each round starts with nothing told yet.
        run.RefusedFtpFolderName.clear();
        view.folderName = name;
        Queue("a.doc");
        Queue("b.jpg");
        Queue("c.wav");

        Routing().RouteFtpQueueFiles();
        Routing().RouteFtpQueueFiles();
        Routing().MoveFtpQueueDocuments();

        EXPECT_TRUE(Exists(run.FtpQueueFolder + "a.doc")) << name;
        EXPECT_TRUE(Exists(run.FtpQueueFolder + "b.jpg")) << name;
        EXPECT_TRUE(Exists(run.ActiveSourceFolder + "c.wav")) << name;
        ASSERT_EQ(dialogs.shown().size(), 1) << name;
        EXPECT_EQ(dialogs.shown()[0].title, "Velmora - FTP Folder Name");
        EXPECT_TRUE(dialogs.shown()[0].text.contains(name)) << name;
        // Nothing made outside the program's own folders.
        for (const QString& f : AllFiles().keys())
            EXPECT_FALSE(f.startsWith("/")) << name << " " << f.toStdString();
        // These are the places the names would lead to: Files/Documents/../escape is Files/escape,
        // and a/b would first make Files/Documents/a.
        EXPECT_FALSE(Exists(P("Files/escape"))) << name;
        EXPECT_FALSE(Exists(P("Files/Documents/a"))) << name;
    }
    // Once the folder has a usable name the documents move.
    view.folderName = "Clinic A";
    // The queue still holds a.doc and b.jpg from the last round. They move although the test has
    // not cleared the remembered refusal, so it must not block a different, usable name.
    Routing().MoveFtpQueueDocuments();
    EXPECT_TRUE(Exists(P("Files/Documents/Clinic A/a.doc")));
    EXPECT_TRUE(Exists(P("Files/Documents/Clinic A/b.jpg")));
}

TEST_F(RoutingTest, DocumentsRoutineStopsAtADictation) {
    Queue("a.doc");
    Queue("b.wav");
    Queue("c.pdf");
    feedback.lights["shapeFtp"] = LightColor::Yellow;
    Routing().MoveFtpQueueDocuments();
    EXPECT_TRUE(Exists(P("Files/Documents/Clinic A/a.doc")));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "b.wav"));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "c.pdf"));
    EXPECT_TRUE(feedback.LabelsShown());
    EXPECT_EQ(feedback.lights.value("shapeFtp"), LightColor::Yellow);
}

// The same stop with the dictation in first place: b.doc waits, though nothing but its position in
// the queue keeps it there.
TEST_F(RoutingTest, FirstFileADictationMovesNoDocument) {
    Queue("a.wav");
    Queue("b.doc");
    Routing().MoveFtpQueueDocuments();
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "a.wav"));
    EXPECT_TRUE(Exists(run.FtpQueueFolder + "b.doc"));
}

TEST_F(RoutingTest, FileTakenAwaySinceTheListingIsNotCalledLocked) {
    Queue("a.wav");
    Queue("b.wav");
    // Another workstation takes b.wav while a.wav is being moved.
    velmora::test::SetRenameFault([&](const QString& from, const QString&) {
        // The fault hook serves as a point in time: it runs while a.wav is being moved, after the
        // queue has been listed. b.wav is then on the list but no longer on disk. It is not the
        // first file, so if its absence were taken for a hold a warning would appear. Returning 0
        // lets the move of a.wav go ahead.
        if (from.endsWith("a.wav")) QFile::remove(run.FtpQueueFolder + "b.wav");
        return 0;
    });
    Routing().RouteFtpQueueFiles();
    velmora::test::SetRenameFault(nullptr);
    EXPECT_TRUE(Exists(run.ActiveSourceFolder + "a.wav"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(feedback.lights.value("shapeFtp"), LightColor::Green);
}

// A change less than 2 s ago is a file still being written (its change
// time, which no writer sets, says so), and so is a modification time up to
// a minute in the future: a share's server stamps the time by its own clock,
// which may run ahead of ours. Only a time further ahead (a recorder's stamp
// kept by a copy) counts as settled, in every holder test and in the routing
// that asks them. The stamped rows look once the change of the stamp itself
// is as old as the rule asks.
TEST_F(RoutingTest, AModificationTimeUpToAMinuteAheadIsStillBeingWritten) {
    const struct {
        const char* holder;
        std::function<bool(const QString&)> taken;
    } holders[] = {
        {"IsFileInUse", [&](const QString& p) { return IsFileInUse(p, run.FileInUseTestMode); }},
        {"IsHeldForMove", [](const QString& p) { return IsHeldForMove(p); }},
        {"IsQueueFileTaken",
         [&](const QString& p) { return IsQueueFileTaken(p, run.FileInUseTestMode); }},
        {"routing of the FTP queue",
         [&](const QString& p) {
             Routing().RouteFtpQueueFiles();
             const bool stayed = Exists(p);
             // The file has to be in exactly one of the two places, so a copy left behind or a
             // lost file fails here rather than passing as moved.
             EXPECT_NE(stayed, Exists(run.ActiveSourceFolder + "talk.wav"));
             return stayed;
         }},
    };
    // Ages count backwards from now, so a negative one lies in the future. The clock runs on
    // between stamping and asking, which brings a stamp ahead of us closer to the bound; the 15 s
    // on either side keep a row on its own side of it even on a slow machine.
    const struct {
        const char* age;
        std::optional<qint64> ageMs; // none: written just now, not stamped
        bool taken;
    } ages[] = {
        {"2 h in the future", -2 * 3600 * 1000, false},
        {"15 s further ahead than a share's clock may run", -(kStampedAheadMs + 15000), false},
        {"15 s less far ahead than that", -(kStampedAheadMs - 15000), true},
        {"written just now", std::nullopt, true},
        {"1 s older than the age rule's bound", kStillWritingMs + 1000, false},
    };
    for (const auto& h : holders) {
        for (const auto& a : ages) {
            SCOPED_TRACE(std::string(h.holder) + ", " + a.age);
            // A settled row has moved talk.wav here, and a leftover would spoil the check that the
            // file is in one place only.
            QDir(run.ActiveSourceFolder).removeRecursively();
            QDir().mkpath(run.ActiveSourceFolder);
            const QString path = run.FtpQueueFolder + "talk.wav";
            // Written directly and not with Queue, whose files already count as settled and are
            // routed at once.
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            written.write("x");
            written.close();
            // The unstamped row skips the waiting as well, since it would settle meanwhile and no
            // longer be a file written just now.
            if (a.ageMs) {
                DateFile(path, *a.ageMs);
                AwaitSettledWhenOpened(path);
            }
            EXPECT_EQ(h.taken(path), a.taken);
        }
    }
}

// A recorder dock writing over a share whose server clock runs 3 s ahead:
// while the file is written, and until it is 2 s old by the server's clock,
// no pass moves it, quarantines it as an empty DSS file or asks about it.
// Once settled it arrives whole. A file stamped more than a minute ahead and
// closed is taken once its change time is 2 s old, as any other.
TEST_F(RoutingTest, AFileWrittenOnAShareWhoseClockRunsAheadStaysUntilWhole) {
    const struct {
        const char* pass;
        QString folder;
        QString name;
        QString target;
    } cases[] = {
        {"sort, DSS", run.ActiveSourceFolder, "memo.DSS", run.DssQueueFolder + "memo.DSS"},
        {"sort, document", run.ActiveSourceFolder, "letter.doc",
         P("Files/Documents/InQueue/letter.doc")},
        {"FTP queue, DSS", run.FtpQueueFolder, "memo.DSS", run.DssQueueFolder + "memo.DSS"},
        {"FTP queue, WAV", run.FtpQueueFolder, "talk.wav", run.ActiveSourceFolder + "talk.wav"},
    };
    const QByteArray first = Pattern(40000);
    const QByteArray rest = Pattern(100000).mid(40000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass);
        const QString path = c.folder + c.name;
        // The folder decides the routine, so each row is driven by the pass that would really meet
        // its file.
        auto pass = [&] {
            if (c.folder == run.FtpQueueFolder)
                Routing().RouteFtpQueueFiles();
            else
                Routing().SortInQueueFiles();
        };
        {
            ChildWriter writer(path, 3000);
            ASSERT_TRUE(writer.IsOpen());
            pass(); // created, nothing written yet
            ASSERT_TRUE(writer.Write(first));
            pass();
            ASSERT_TRUE(writer.Write(rest));
            pass();
            ASSERT_TRUE(writer.Close());
            pass(); // closed, but only 1 s old by the server's clock
            EXPECT_EQ(ReadAll(path), first + rest);
            EXPECT_FALSE(Exists(c.target));
            EXPECT_FALSE(Exists(P("Files/InQueue/UnplayableDSS")));
            EXPECT_TRUE(dialogs.shown().isEmpty());
        }
        DateFile(path, 3000); // the server's clock has passed it
        pass();
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(ReadAll(c.target), first + rest);
        // The second half delivers the same name with the same content. With this copy still in
        // place the check on the target could be met by the old file.
        QFile::remove(c.target);

        {
            // 90 s is beyond the minute that a server's clock is allowed to run ahead, unlike the
            // 3 s above, so the stamp no longer speaks for a file being written.
            ChildWriter writer(path, 90 * 1000);
            ASSERT_TRUE(writer.Write(first + rest));
            ASSERT_TRUE(writer.Close());
        }
        // Its stamp, further ahead than a server's clock runs, does not hold
        // it; its change time does, for as long as any file's.
        QElapsedTimer sinceClosed;
        sinceClosed.start();
        pass();
        // On a slow machine the file may settle while the pass is running, and then it is rightly
        // moved. The check is made only if the pass ended within half the bound; otherwise it is
        // left out and the checks further down still hold.
        if (sinceClosed.elapsed() < velmora::kStillWritingMs / 2) {
            EXPECT_TRUE(Exists(path));
        }
        // Sleeps the full bound although some of it has passed, so the change time is surely old
        // enough whatever the pass took.
        QThread::msleep(velmora::kStillWritingMs);
        pass();
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(ReadAll(c.target), first + rest);
        QFile::remove(c.target);
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
}

// A recorder on this workstation writes into the queues and keeps its files
// open without a lock, pausing between bursts of 30,000 bytes, once stamping
// them 90 s ahead: no pass moves them, quarantines them or asks about them
// until they close; then they arrive whole. The same where no lease can be
// taken (files of another user, CAP_LEASE dropped). One file of the FTP
// queue a round: a later one held would be told.
TEST_F(RoutingTest, AFileARecorderKeepsOpenStaysUntilItCloses) {
    struct Case {
        const char* pass;
        QString path;
        QString target;
    };
    const Case sortDss{"sort, DSS", run.ActiveSourceFolder + "memo.DSS",
                       run.DssQueueFolder + "memo.DSS"};
    const Case sortDocument{"sort, document", run.ActiveSourceFolder + "letter.doc",
                            P("Files/Documents/InQueue/letter.doc")};
    // Named note.DSS because it shares both the round and the target folder with memo.DSS; under
    // the same name the two would clash there.
    const Case ftpDss{"FTP queue, DSS", run.FtpQueueFolder + "note.DSS",
                      run.DssQueueFolder + "note.DSS"};
    const Case ftpWav{"FTP queue, WAV", run.FtpQueueFolder + "talk.wav",
                      run.ActiveSourceFolder + "talk.wav"};
    const std::vector<Case> rounds[] = {{sortDss, ftpDss}, {sortDocument, ftpWav}};
    // Each pause lasts in real time: the files settle by the age rule,
    // whichever of their times it reads, and no reading of the open files
    // begun before the recorder opened answers any more.
    const unsigned long pauseMs = unsigned(std::max(kStillWritingMs, kOpenWritersReadingLifeMs));
    const auto passes = [&] {
        Routing().SortInQueueFiles();
        Routing().RouteFtpQueueFiles();
    };
    const QByteArray whole = Pattern(60000);
    for (const bool leaseRefused : {false, true}) {
        for (const std::vector<Case>& cases : rounds) {
            SCOPED_TRACE(leaseRefused ? "no lease" : "lease");
            {
                // Both recorders stay open at once, one in the source folder and one in the FTP
                // queue, so each run of the two passes meets one open file apiece.
                std::vector<std::unique_ptr<ChildWriter>> writers;
                for (const Case& c : cases) {
                    writers.push_back(std::make_unique<ChildWriter>(c.path, 0));
                    ASSERT_TRUE(writers.back()->IsOpen()) << c.pass;
                    if (leaseRefused) {
                        // Linux grants a lease to the owner of a file or to a process with
                        // CAP_LEASE. Giving the file to another user removes the first ground and
                        // dropping the capability the second; either step alone could leave the
                        // lease available. Changing the owner itself takes privileges, so the test
                        // has to run with them.
                        ASSERT_EQ(::chown(QFile::encodeName(c.path).constData(), 65534, 65534), 0);
                    }
                }
                std::unique_ptr<DroppedCapabilities> noLease;
                if (leaseRefused) {
                    noLease = std::make_unique<DroppedCapabilities>(
                        std::initializer_list<int>{CAP_LEASE});
                    ASSERT_TRUE(noLease->Dropped());
                }
                // The first turn writes bytes 0 to 29,999 and leaves the time alone; the second
                // writes 30,000 to 59,999 and stamps the file ahead.
                for (const bool ahead : {false, true}) {
                    for (size_t i = 0; i < cases.size(); ++i) {
                        ASSERT_TRUE(writers[i]->Write(whole.mid(ahead ? 30000 : 0, 30000)));
                        // Stamped after the write, because writing would set the modification time
                        // back to now.
                        if (ahead) DateFile(cases[i].path, -90 * 1000);
                    }
                    // After this pause the times of the file say it is settled, in the first turn
                    // by its age and in the second by a stamp too far ahead to count. What keeps
                    // it in place is that it is still open.
                    QThread::msleep(pauseMs);
                    passes();
                    for (const Case& c : cases) {
                        SCOPED_TRACE(c.pass);
                        EXPECT_TRUE(Exists(c.path));
                        EXPECT_FALSE(Exists(c.target));
                    }
                }
                for (const auto& writer : writers)
                    ASSERT_TRUE(writer->Close());
            }
            // No pause before this one: the last burst and its stamp lie a full pause back, so
            // closing the file is what changes the answer.
            passes();
            for (const Case& c : cases) {
                SCOPED_TRACE(c.pass);
                EXPECT_FALSE(Exists(c.path));
                EXPECT_EQ(ReadAll(c.target), whole);
                // The lease and no-lease rounds use the same names and contents, so a file left
                // here could pass for the next round's arrival.
                QFile::remove(c.target);
            }
            EXPECT_FALSE(Exists(P("Files/InQueue/UnplayableDSS")));
            EXPECT_TRUE(dialogs.shown().isEmpty());
        }
    }
}
