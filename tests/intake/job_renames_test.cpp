/*
 * Runs JobRenames on real files in a temporary folder, with a fake clock, scripted answers to its
 * questions and injected rename errors. A fixture test puts down a dictation and its length file,
 * makes the name current in the shared RunState, calls one or more renames, then checks that three
 * things still agree: the current name, the dictation on disk and the name of the length file. A
 * dictation moves between the source folder and its Completed subfolder, while its length file is
 * renamed in place under the source. Failure tests also check the question shown, the recorded
 * answer and the failed flag. Two plain tests cover how the status and field positions are found
 * in a name.
 */
#include "intake/job_renames.h"
#include "support/fault_injection.h"

#include "intake/aux_length_file.h"
#include "intake/demographic_name.h"
#include "intake/work_list_services.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "dictation_names.h"
#include "support/scripted_dialogs.h"
#include "support/temp_drive.h"

using namespace velmora;
using velmora::test::ChildHold;
using velmora::test::Exists;
using velmora::test::ReadAll;
using velmora::test::ScriptedDialogs;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

// The tests rely on this name having status 0, reference X-1001 and nothing between "P_" and the
// extension: stamping it must give Named("0", kStamp).
const QString& kNew = velmora::test::kExampleName;
// Must agree with the fixture's TranscriptionistName "Saved" and its clock, 14 March 2015
// 09:05:07. The date and time parts carry no leading zeros, so 09:05:07 is written "9 5 7".
const QString kStamp = QStringLiteral("Saved 989 3 14 2015 9 5 7.wav");

// Builds a name of the valid shape: 15 blanks up to "P_", then `after`, which holds either just an
// extension or a completion block with 7 more blanks. Named("0") gives "1234 0 Author-One 4711 3 7
// 2026 9 5 7 12 0 3 X-1001 0 P_.wav". An `after` with another number of blanks breaks the shape.
QString Named(const QString& status, const QString& after = QStringLiteral(".wav"),
              const QString& reference = QStringLiteral("X-1001")) {
    return QStringLiteral("1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 ") + reference + " " +
           status + " P_" + after;
}

// Stands in for the work lists and counts the calls, so a test can tell a row dropped after a
// failed return (1) from a return that worked (0).
class CountingLists : public WorkListServices {
  public:
    void DecrementCompletedListData() override { ++decrements; }
    int decrements = 0;
};

// Runs something while a question is open, as a timer or a list refresh
// can, then answers from the script.
class HookedDialogs : public ScriptedDialogs {
  public:
    DialogAnswer Ask(const QString& title, const QString& text, DialogButtons buttons,
                     DialogIcon icon) override {
        // Runs before the scripted answer is taken, so its changes are in place when the rename
        // code acts on the answer. An unset hook is skipped, as calling an empty std::function
        // throws.
        if (whileOpen) whileOpen();
        return ScriptedDialogs::Ask(title, text, buttons, icon);
    }
    std::function<void()> whileOpen;
};

// The tests change state and dialogs after renames is built and expect it to see the changes, so
// these objects are shared with it and have to be changed in place.
class JobRenamesTest : public ::testing::Test {
  protected:
    JobRenamesTest() {
        // Keeps its trailing slash, because paths are built by plain concatenation and the
        // expected question texts contain the folder in this form.
        source = drive.Path("Source1/");
        QDir().mkpath(source);
        state.ActiveSourceFolder = source;
        state.TranscriptionistName = "Saved";
        state.ProductTitle = "Velmora";
    }
    // The fault hook is installed through a free function and captures the fixture or a test's
    // locals. Left in place, it would reach into destroyed objects during the next test's renames.
    void TearDown() override { velmora::test::SetRenameFault(nullptr); }

    // A dictation with a length file, made current.
    void Dictation(const QString& name, bool inCompleted = false,
                   const QByteArray& data = "audio") {
        // Only the audio goes to Completed; the length file below is written under the source in
        // both cases, which is where HasAux looks.
        WriteOldFile((inCompleted ? source + "Completed/" : source) + name, data);
        // A failed ASSERT leaves just this helper, not the test, so CurrentFileName would then
        // keep its former value.
        ASSERT_TRUE(AuxLengthFile::Write(source, name, 83000));
        state.CurrentFileName = name;
    }
    bool HasAux(const QString& name) { return Exists(AuxLengthFile::PathOf(source, name)); }
    // Fails renames of the dictation (not of its length file) `times` times,
    // as a share refuses a rename for a cause it does not tell (busy).
    void FailDictationRenames(int times) {
        failures = times;
        // Returning 0 lets a rename go ahead, another value is the error it fails with. With
        // `times` 2 the first two attempts fail and the third goes through; a negative count is
        // not decremented, so the failures do not end.
        velmora::test::SetRenameFault([this](const QString& from, const QString&) {
            if (from.contains("/AuxFileData/") || failures == 0) return 0;
            if (failures > 0) --failures;
            return EBUSY;
        });
    }

    TempDrive drive;
    QString source;
    RunState state;
    HookedDialogs dialogs;
    FakeClock clock{QDateTime(QDate(2015, 3, 14), QTime(9, 5, 7))};
    CountingLists lists;
    // Declared after the four objects it is given, because members are built in declaration order.
    JobRenames renames{state, dialogs, clock, lists};
    int failures = 0;
};

} // namespace

TEST(JobNameFieldsTest, FindsStatusOnlyInNamesOfTheRightShape) {
    EXPECT_EQ(JobNameStatus(Named("0")), "0");
    EXPECT_EQ(JobNameStatus(Named("Completed", "Typist1 989 3 8 2026 14 2 41.wav")), "Completed");
    EXPECT_EQ(JobNameStatus(Named("61250", "Typist1 989 3 8 2026 14 2 41.wav", "")), "61250");
    // The number of blanks is right here, but "P" has no "_" after it, so no status is found.
    EXPECT_EQ(JobNameStatus("1234 0 A 4711 3 7 2026 9 5 7 12 0 3 R Completed P.wav"), "");
    EXPECT_EQ(JobNameStatus("memo.wav"), "");
    // At most 255 characters, the longest name the shared folders allow.
    const QString longest = Named("0", QString(255 - Named("0", ".wav").size(), 'x') + ".wav");
    // The padding stands between "P_" and the extension and adds no blanks, so length is the one
    // thing this name puts to the test.
    ASSERT_EQ(longest.size(), 255);
    EXPECT_EQ(JobNameStatus(longest), "0");
    EXPECT_EQ(JobNameStatus("x" + longest), "");
}

TEST(JobNameFieldsTest, LocatesTheBlanksBeforeReferenceStatusAndPriority) {
    const QString name = Named("61250", "Typist1 989 3 8 2026 14 2 41.wav");
    const auto f = LocateJobNameFields(name);
    ASSERT_TRUE(f.has_value());
    // Each position is the index of the blank in front of the field, not of its first character.
    // "X-1001" has 6 characters, so 8 from that blank take in the blanks on both sides.
    EXPECT_EQ(name.mid(f->referenceBlank, 8), " X-1001 ");
    EXPECT_EQ(name.mid(f->statusBlank, 7), " 61250 ");
    EXPECT_EQ(name.mid(f->priorityBlank, 3), " P_");
}

// The two steps of a save build on each other: the stamp starts from the current name that the
// position rename left behind. Were CurrentFileName not updated, the second step would look for a
// file that is gone.
TEST_F(JobRenamesTest, SaveWritesThePositionThenTheCompletionBlock) {
    Dictation(kNew);
    renames.SetJobStatus("83000");
    const QString positioned = Named("83000");
    EXPECT_EQ(state.CurrentFileName, positioned);
    EXPECT_TRUE(Exists(source + positioned));
    EXPECT_TRUE(HasAux(positioned));
    EXPECT_FALSE(state.StatusRenameFailed);

    renames.MarkJobFileCompleted();
    const QString stamped = Named("83000", kStamp);
    EXPECT_EQ(state.CurrentFileName, stamped);
    EXPECT_EQ(ReadAll(source + stamped), QByteArray("audio"));
    EXPECT_EQ(AuxLengthFile::Read(source, stamped), 83000.0);
    // Exact listings of both folders show that neither rename left a copy under an earlier name.
    EXPECT_EQ(QDir(source).entryList(QDir::Files), QStringList{stamped});
    EXPECT_EQ(QDir(source + "AuxFileData").entryList(QDir::Files),
              QStringList{AuxLengthFile::FileName(stamped)});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(JobRenamesTest, SavingAgainReplacesTheOldCompletionBlock) {
    Dictation(Named("61250", "Fifteen-Char-Tx 989 3 8 2026 14 2 41.wav"));
    // Changes the status field alone. The earlier completion block stays until
    // MarkJobFileCompleted replaces it whole, rather than adding a second one.
    renames.SetJobStatus("90000");
    EXPECT_EQ(state.CurrentFileName, Named("90000", "Fifteen-Char-Tx 989 3 8 2026 14 2 41.wav"));
    renames.MarkJobFileCompleted();
    EXPECT_EQ(state.CurrentFileName, Named("90000", kStamp));
    EXPECT_TRUE(Exists(source + Named("90000", kStamp)));
    EXPECT_TRUE(HasAux(Named("90000", kStamp)));
}

TEST_F(JobRenamesTest, TranscriptionistBlanksAndUnderscoresBecomeHyphens) {
    state.TranscriptionistName = "Mary Ann_B";
    Dictation(kNew);
    renames.MarkJobFileCompleted();
    // A blank kept in "Mary Ann" would put 8 blanks after the priority field instead of 7, and the
    // name would no longer be recognised.
    const QString stamped = Named("0", "Mary-Ann-B 989 3 14 2015 9 5 7.wav");
    EXPECT_EQ(state.CurrentFileName, stamped);
    EXPECT_EQ(JobNameStatus(stamped), "0") << "the name keeps its shape";
}

TEST_F(JobRenamesTest, TheStampKeepsAnExtensionOfAnyLength) {
    // The fallback rename keeps "talk.mpeg" as ".mpeg": the stamp must not
    // take the last four characters and lose the ".".
    const struct {
        QString before, after;
    } cases[] = {
        {Named("0", ".mpeg"), Named("0", "Saved 989 3 14 2015 9 5 7.mpeg")},
        {Named("0", "T.1 989 3 8 2026 14 2 41.mpeg"), Named("0", "Saved 989 3 14 2015 9 5 7.mpeg")},
        {Named("0", ".mp3"), Named("0", "Saved 989 3 14 2015 9 5 7.mp3")},
        {Named("0", "x.wav"), Named("0", kStamp)},
    };
    // The extension starts at the last dot: "T.1 989 3 8 2026 14 2 41.mpeg" has an earlier one
    // inside the block and still keeps ".mpeg". Text without a block after "P_", such as the "x"
    // in "x.wav", is dropped by the stamp.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        Dictation(c.before);
        renames.MarkJobFileCompleted();
        EXPECT_EQ(state.CurrentFileName, c.after);
        EXPECT_TRUE(Exists(source + c.after));
        // Reading the time back through the parser shows that the stamped name is still a valid
        // one, whatever its extension.
        EXPECT_EQ(ParseDemographicName(c.after, "MMDDYY", "Saved", clock.Now()).Fields.TranTime,
                  "09:05:07");
        // The first two cases end in the same name, so the file has to go before the next case is
        // stamped.
        QFile::remove(source + c.after);
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(JobRenamesTest, CompleteMovesIntoCompletedAndLeavesTheLengthFile) {
    Dictation(kNew);
    QFile::setPermissions(source + kNew, QFile::ReadOwner); // read-only still moves
    renames.MarkJobFileCompleted();
    // The status "Completed" also moves the file into the Completed folder, whereas a position
    // such as "83000" renames it where it is.
    renames.SetJobStatus("Completed");
    const QString done = Named("Completed", kStamp);
    EXPECT_EQ(state.CurrentFileName, done);
    EXPECT_EQ(ReadAll(source + "Completed/" + done), QByteArray("audio"));
    EXPECT_TRUE(QDir(source).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(HasAux(done));
    EXPECT_FALSE(Exists(source + "Completed/AuxFileData"));
    EXPECT_FALSE(state.StatusRenameFailed);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(JobRenamesTest, ReturnToQueueMovesBackOutOfCompleted) {
    const QString done = Named("Completed", kStamp);
    Dictation(done, true);
    // The argument works as a command: the name receives status "0", not this text, and the file
    // returns to the source folder. The completion block stays in the name.
    renames.SetJobStatus("ReturnToQueue0");
    const QString back = Named("0", kStamp);
    EXPECT_EQ(state.CurrentFileName, back);
    EXPECT_TRUE(Exists(source + back));
    EXPECT_FALSE(Exists(source + "Completed/" + done));
    EXPECT_TRUE(HasAux(back));
    EXPECT_FALSE(state.StatusRenameFailed);
    EXPECT_EQ(lists.decrements, 0);
}

TEST_F(JobRenamesTest, ReturnOfAHeldFileTellsTheUserAndDropsTheRow) {
    const QString done = Named("Completed", kStamp);
    Dictation(done, true);
    ChildHold hold(source + "Completed/" + done);
    ASSERT_TRUE(hold.IsHeld());
    // Starts from an answer this box cannot give, so the Ok checked below must have been stored by
    // the call.
    state.MsgAnswer = DialogAnswer::Yes;
    renames.SetJobStatus("ReturnToQueue0");
    EXPECT_EQ(state.MsgAnswer, DialogAnswer::Ok);

    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].title, "Velmora - File Unavailable");
    EXPECT_EQ(dialogs.shown()[0].text, "The selected file is in use by another user.");
    EXPECT_EQ(dialogs.shown()[0].buttons, DialogButtons::Ok);
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Information);
    // The held file stays in Completed under its old name, yet its row is dropped from the lists;
    // a return that works leaves the count alone.
    EXPECT_EQ(lists.decrements, 1);
    EXPECT_TRUE(state.StatusRenameFailed);
    EXPECT_EQ(state.CurrentFileName, done);
    EXPECT_TRUE(Exists(source + "Completed/" + done));
    EXPECT_TRUE(HasAux(done));
}

// A valid name has 15 blanks up to the priority field, a "_" after "P", and either 0 or 7 blanks
// after that. Each case breaks one of these rules, and every rename must then do nothing, without
// raising the failed flag.
TEST_F(JobRenamesTest, NamesOfTheWrongShapeAreLeftAloneWithoutAQuestion) {
    const QString cases[] = {
        "1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 0 P_.wav",               // 14 blanks
        "1234 0 Author One 4711 3 7 2026 9 5 7 12 0 3 X-1001 0 P_.wav",        // 16 blanks
        "1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 0 P_a 3 8.wav",   // 2 after
        "1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 0 P_T 1 2 3.wav", // 3 after
        "1234 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1001 0 P.wav",         // no "_"
    };
    state.CurrentReference = "NEWREF";
    for (const QString& name : cases) {
        SCOPED_TRACE(name.toStdString());
        QDir(source).removeRecursively();
        QDir().mkpath(source);
        Dictation(name);
        // Set again for each name because UpdateReferenceInFileName clears it, even when the name
        // cannot take a reference.
        state.ReferenceEdited = true;
        renames.SetJobStatus("Completed");
        renames.SetJobStatus("5000");
        renames.UpdateReferenceInFileName("Save");
        EXPECT_EQ(state.CurrentFileName, name);
        EXPECT_EQ(QDir(source).entryList(QDir::Files), QStringList{name});
        EXPECT_TRUE(HasAux(name));
        EXPECT_FALSE(Exists(source + "Completed"));
        EXPECT_FALSE(state.StatusRenameFailed);
        EXPECT_FALSE(state.ReferenceEdited);
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(JobRenamesTest, ReferenceComesFromTheJobAndFollowsIntoCompleted) {
    state.CurrentReference = "Case-7";
    state.ReferenceEdited = true;
    Dictation(Named("0", kStamp));
    // The argument tells where the dictation lies: "Skip" and "Save" look in the source folder,
    // "Completed" in its subfolder. The new reference itself is read from state.CurrentReference.
    renames.UpdateReferenceInFileName("Skip");
    EXPECT_FALSE(state.ReferenceEdited);
    EXPECT_EQ(state.CurrentFileName, Named("0", kStamp, "Case-7"));
    EXPECT_TRUE(HasAux(Named("0", kStamp, "Case-7")));

    const QString done = Named("Completed", kStamp);
    Dictation(done, true);
    // ReferenceEdited is already false here and the rename still takes place, so the flag is not a
    // condition for it.
    renames.UpdateReferenceInFileName("Completed");
    EXPECT_TRUE(Exists(source + "Completed/" + Named("Completed", kStamp, "Case-7")));
    EXPECT_TRUE(HasAux(Named("Completed", kStamp, "Case-7")));
}

TEST_F(JobRenamesTest, TheReferenceIsMadeAFieldBeforeItIsWritten) {
    // Only A-Z, a-z, 0-9 and "-" stay, at most 15 characters: anything else
    // would cost the name its shape (a blank, "_"), fail the rename ("/"),
    // or reach reports and status records (a line feed).
    const struct {
        // "Case & File 2024 notes" becomes "Case---File-2024-notes" and is cut to 15 characters,
        // "Case---File-202". An emoji takes two QString units but counts as one character: cutting
        // 16 of them at 15 units would leave 7 and a half, too few for 15 hyphens. The literal
        // holding "R" is split because a hex escape would otherwise swallow the "1" after it.
        QString typed, written;
    } cases[] = {
        {"Case & File 2024 notes", "Case---File-202"},
        {"AB_12.x", "AB-12-x"},
        {"  ", "--"},
        {"x/y", "x-y"},
        {"a\nb\tc", "a-b-c"},
        {QString::fromUtf8("Zo\xC3\xAB 7"), "Zo--7"},  // accented letter
        {QString::fromUtf8("\xD9\xA1\xD9\xA2"), "--"}, // Arabic-Indic digits
        {QString::fromUtf8("R\xF0\x9F\x98\x80"
                           "1"),
         "R-1"}, // one "-" a character
        {QString::fromUtf8("\xF0\x9F\x98\x80").repeated(16), QString(15, u'-')}, // cut first
        {"Ref-2024", "Ref-2024"},
    };
    for (const QString location : {"Skip", "Completed"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE((location + ": " + c.typed).toStdString());
            const bool inCompleted = location == "Completed";
            QDir(source).removeRecursively();
            QDir().mkpath(source);
            Dictation(kNew, inCompleted);
            state.CurrentReference = c.typed;
            state.ReferenceEdited = true;

            renames.UpdateReferenceInFileName(location);

            const QString renamed = Named("0", ".wav", c.written);
            EXPECT_EQ(state.CurrentFileName, renamed);
            EXPECT_TRUE(Exists((inCompleted ? source + "Completed/" : source) + renamed));
            EXPECT_TRUE(HasAux(renamed));
            // Parsing the new name gives back exactly the written reference, so no typed character
            // has shifted the fields that follow it.
            const auto parsed = ParseDemographicName(renamed, "MMDDYY", "Saved", clock.Now());
            EXPECT_EQ(parsed.Outcome, ParseOutcome::Ok);
            EXPECT_EQ(parsed.Fields.Reference, c.written);
        }
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(JobRenamesTest, AnUnchangedReferenceAsksNothingAndRenamesNothing) {
    for (const QString location : {"Skip", "Completed"}) {
        SCOPED_TRACE(location.toStdString());
        const bool inCompleted = location == "Completed";
        QDir(source).removeRecursively();
        QDir().mkpath(source + "Completed");
        Dictation(kNew, inCompleted);
        state.CurrentReference = "X-1001"; // the name's own
        state.ReferenceEdited = true;
        // Any rename, of the dictation or of its length file, would fail and ask.
        int renameCalls = 0;
        // Installed after Dictation so that it counts just the renames made by the call below. It
        // captures a local of this loop pass and has to be cleared before the pass ends.
        velmora::test::SetRenameFault([&](const QString&, const QString&) {
            ++renameCalls;
            return EACCES;
        });

        renames.UpdateReferenceInFileName(location);
        velmora::test::SetRenameFault(nullptr);

        EXPECT_EQ(renameCalls, 0);
        EXPECT_FALSE(state.ReferenceEdited);
        EXPECT_EQ(state.CurrentFileName, kNew);
        EXPECT_EQ(ReadAll((inCompleted ? source + "Completed/" : source) + kNew), "audio");
        EXPECT_TRUE(HasAux(kNew));
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

namespace {

// One rename operation with the question it must ask on failure, and the name and folder the
// dictation has once a Retry succeeds.
struct FailureCase {
    const char* label;
    bool inCompleted;
    std::function<void(JobRenames&)> run;
    QString title;
    QString text; // "%1" stands for the source folder
    QString renamed;
    bool inCompletedAfter;
    // True for the two SetJobStatus cases. The flag is expected whether the user cancels or a
    // later Retry works; stamp and reference renames leave it alone.
    bool setsStatusFailed;
};

} // namespace

TEST_F(JobRenamesTest, FailedRenamesAskRetryOrCancelWithTheirOwnTexts) {
    const QString busyRef = "\n\n\rClick RETRY to try again to update the Reference, or click "
                            "CANCEL to skip updating the Reference.";
    // The folder is not written alike in all texts: the "complete" question ends it at
    // "Completed", the reference question at "Completed/". For the reference cases NEWREF must
    // differ from the name's own X-1001, or nothing would be renamed or asked.
    const FailureCase cases[] = {
        {"complete", false, [](JobRenames& r) { r.SetJobStatus("Completed"); },
         "Velmora - Path Not Accessible",
         "The path %1Completed is not accessible.\n\n\rClick Retry to try again to mark this file "
         "Completed, or click Cancel.",
         Named("Completed"), true, true},
        {"save", false, [](JobRenames& r) { r.SetJobStatus("61000"); },
         "Velmora - Path Not Accessible",
         "The path %1 is not accessible.\n\n\rClick Retry to try again to Save this file, or click "
         "Cancel.",
         Named("61000"), false, true},
        {"stamp", false, [](JobRenames& r) { r.MarkJobFileCompleted(); }, "Velmora - Path Busy",
         "The path %1 is busy.\n\n\rClick RETRY to try again to mark this file COMPLETED, or click "
         "CANCEL to skip marking this file COMPLETED.",
         Named("0", kStamp), false, false},
        {"reference in Completed", true,
         [](JobRenames& r) { r.UpdateReferenceInFileName("Completed"); }, "Velmora - Path Busy",
         "The path %1Completed/ is busy." + busyRef, Named("0", ".wav", "NEWREF"), true, false},
        {"reference", false, [](JobRenames& r) { r.UpdateReferenceInFileName("Save"); },
         "Velmora - Path Busy", "The path %1 is busy." + busyRef, Named("0", ".wav", "NEWREF"),
         false, false},
    };
    state.CurrentReference = "NEWREF";
    for (const FailureCase& c : cases) {
        // Both passes show two boxes. With retry, two attempts fail, both answers are Retry and
        // the third attempt succeeds. Without it each attempt fails, and the answers are Retry,
        // then Cancel.
        for (bool retry : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (retry ? " retry" : " cancel"));
            QDir(source).removeRecursively();
            QDir().mkpath(source + "Completed");
            // Assigned in place, since renames goes on using this same object; this drops the
            // boxes and answers of the previous pass.
            dialogs = HookedDialogs();
            state.StatusRenameFailed = false;
            // No RetryCancel box returns Yes, so the value checked below must come from the last
            // question.
            state.MsgAnswer = DialogAnswer::Yes;
            Dictation(kNew, c.inCompleted);
            const QString oldPath = (c.inCompleted ? source + "Completed/" : source) + kNew;
            FailDictationRenames(retry ? 2 : -1);
            dialogs.Answer(DialogAnswer::Retry);
            dialogs.Answer(retry ? DialogAnswer::Retry : DialogAnswer::Cancel);

            c.run(renames);

            ASSERT_EQ(dialogs.shown().size(), 2);
            for (const auto& box : dialogs.shown()) {
                EXPECT_EQ(box.title, c.title);
                EXPECT_EQ(box.text, QString(c.text).arg(source));
                EXPECT_EQ(box.buttons, DialogButtons::RetryCancel);
                EXPECT_EQ(box.icon, DialogIcon::None);
            }
            EXPECT_EQ(state.StatusRenameFailed, c.setsStatusFailed);
            EXPECT_EQ(state.MsgAnswer, retry ? DialogAnswer::Retry : DialogAnswer::Cancel);
            const QString newPath =
                (c.inCompletedAfter ? source + "Completed/" : source) + c.renamed;
            if (retry) {
                EXPECT_EQ(state.CurrentFileName, c.renamed);
                EXPECT_TRUE(Exists(newPath));
                EXPECT_FALSE(Exists(oldPath));
                EXPECT_TRUE(HasAux(c.renamed));
                EXPECT_FALSE(HasAux(kNew));
            } else {
                // Both names stay as they were: the next step still finds the pair.
                EXPECT_EQ(state.CurrentFileName, kNew);
                EXPECT_TRUE(Exists(oldPath));
                EXPECT_FALSE(Exists(newPath));
                EXPECT_TRUE(HasAux(kNew));
                EXPECT_FALSE(HasAux(c.renamed));
            }
        }
    }
}

TEST_F(JobRenamesTest, CompleteAfterACancelledStampStillMovesTheDictation) {
    Dictation(kNew);
    // The single failure is used up by the stamp, so the move that follows meets no error and asks
    // nothing.
    FailDictationRenames(1);
    dialogs.Answer(DialogAnswer::Cancel);
    renames.MarkJobFileCompleted();
    EXPECT_EQ(state.CurrentFileName, kNew);

    renames.SetJobStatus("Completed");
    // The cancelled stamp left no completion block, so the completed name has none either.
    // Completing does not depend on the stamp.
    EXPECT_EQ(state.CurrentFileName, Named("Completed"));
    EXPECT_TRUE(Exists(source + "Completed/" + Named("Completed")));
    EXPECT_TRUE(HasAux(Named("Completed")));
    EXPECT_EQ(dialogs.shown().size(), 1);
}

// The question says the name is taken there, not that the path is out of
// reach; a name differing only in letter case is taken too.
TEST_F(JobRenamesTest, MoveIntoCompletedNeverReplacesADictationThere) {
    Dictation(kNew, false, "mine");
    // This is the very name that completing kNew leads to. The differing contents show afterwards
    // that neither file was overwritten.
    WriteOldFile(source + "Completed/" + Named("Completed"), "theirs");
    dialogs.Answer(DialogAnswer::Cancel);
    renames.SetJobStatus("Completed");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().title, "Velmora - File Name Taken");
    EXPECT_EQ(dialogs.shown().first().text,
              "A file named " + Named("Completed") + " is already in " + source +
                  "Completed/.\n\n\rClick Retry to try again to mark this file Completed, or "
                  "click Cancel.");
    EXPECT_EQ(dialogs.shown().first().buttons, DialogButtons::RetryCancel);
    EXPECT_TRUE(state.StatusRenameFailed);
    EXPECT_EQ(ReadAll(source + kNew), QByteArray("mine"));
    EXPECT_EQ(ReadAll(source + "Completed/" + Named("Completed")), QByteArray("theirs"));
}

TEST_F(JobRenamesTest, AHeldDictationIsNotRenamedUntilRetryFindsItFree) {
    Dictation(kNew);
    auto hold = std::make_unique<ChildHold>(source + kNew);
    ASSERT_TRUE(hold->IsHeld());
    // Frees the file while the question is open, so the attempt made after Retry finds it
    // available. The hold is in a unique_ptr so that it can end before the test does.
    dialogs.whileOpen = [&] { hold.reset(); };
    dialogs.Answer(DialogAnswer::Retry);
    renames.SetJobStatus("30000");
    EXPECT_EQ(dialogs.shown().size(), 1);
    // The first failed attempt sets the flag and a later success does not clear it. It therefore
    // does not mean that the name is unchanged, as the next check shows.
    EXPECT_TRUE(state.StatusRenameFailed) << "stays true after a successful Retry";
    EXPECT_EQ(state.CurrentFileName, Named("30000"));
    EXPECT_TRUE(HasAux(Named("30000")));
}

TEST_F(JobRenamesTest, WhatRunsDuringAQuestionDoesNotChangeTheRename) {
    Dictation(kNew);
    state.CurrentReference = "Mine";
    FailDictationRenames(1);
    // A list refresh of another source while the box is open.
    dialogs.whileOpen = [&] {
        // The retry has to go on with the folder and reference it began with. Reading them from
        // state again would look in Source2 and write "Other" into the name.
        state.ActiveSourceFolder = drive.Path("Source2/");
        state.CurrentReference = "Other";
        state.TranscriptionistName = "Other";
    };
    dialogs.Answer(DialogAnswer::Retry);
    renames.UpdateReferenceInFileName("Save");
    const QString renamed = Named("0", ".wav", "Mine");
    EXPECT_EQ(state.CurrentFileName, renamed);
    // Checked against the fixture's own source, because state.ActiveSourceFolder points to Source2
    // by now.
    EXPECT_TRUE(Exists(source + renamed));
    EXPECT_TRUE(HasAux(renamed));
}

// Another workstation saved, completed or deleted the dictation under the
// program's feet (on a share whose mounts keep their locks to themselves):
// each rename says so once, with no Retry that could never succeed, with
// and without the action's own hold.
TEST_F(JobRenamesTest, ADictationAnotherWorkstationMovedIsToldAsSuchWithoutARetry) {
    const struct {
        const char* label;
        std::function<void(JobRenames&)> run;
    } cases[] = {
        {"complete", [](JobRenames& r) { r.SetJobStatus("Completed"); }},
        {"save", [](JobRenames& r) { r.SetJobStatus("61000"); }},
        {"stamp", [](JobRenames& r) { r.MarkJobFileCompleted(); }},
        {"reference", [](JobRenames& r) { r.UpdateReferenceInFileName("Skip"); }},
    };
    // Has to differ from the X-1001 in the name; an unchanged reference renames nothing, and the
    // "reference" case would show no box.
    state.CurrentReference = "NEWREF";
    for (const auto& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (held ? " held" : ""));
            // The folder is not made again here, so Dictation depends on WriteOldFile to create
            // it.
            QDir(source).removeRecursively();
            dialogs = HookedDialogs();
            Dictation(kNew);
            // Declared before `own`, which receives its address, so it outlives that object. The
            // target name below contains the label and the held flag because QFile::rename does
            // not overwrite, and the files moved in earlier passes are still on the drive.
            FileHold hold;
            if (held) ASSERT_TRUE(hold.Take(source + kNew));
            // Completed elsewhere: gone from the source.
            ASSERT_TRUE(QFile::rename(
                source + kNew,
                drive.Path(QStringLiteral("elsewhere %1 %2.wav").arg(c.label).arg(held))));
            // The hold is given at construction, so the fixture's renames cannot be used here. A
            // null pointer stands for an action that holds nothing.
            JobRenames own(state, dialogs, clock, lists, held ? &hold : nullptr);
            c.run(own);
            ASSERT_EQ(dialogs.shown().size(), 1);
            const auto& box = dialogs.shown().first();
            EXPECT_EQ(box.title, "Velmora - File Not Available");
            EXPECT_EQ(box.text,
                      "The selected file has been saved or completed or deleted by another user.");
            EXPECT_EQ(box.buttons, DialogButtons::Ok);
            EXPECT_EQ(box.icon, DialogIcon::Information);
            // The current name is kept although its file is gone: the call reports the loss and
            // leaves the state as it was.
            EXPECT_EQ(state.CurrentFileName, kNew);
        }
    }
}
