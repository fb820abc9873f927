// The job actions' small rules: the takeover test, the saved status, the
// Reference cleaning and what an answer of the edit box does.
#include <gtest/gtest.h>

#include "jobs/job_actions.h"

namespace velmora::test {
namespace {

// Names are compared case-sensitively, so "tess" counts as another saver than "Tess". An empty
// saver never asks, and once the job has started even another saver's name does not.
TEST(JobActionsTest, TakeoverIsAskedOnlyForAnotherSaverBeforeTheJob) {
    const struct {
        const char* savedBy;
        bool started;
        bool asked;
    } cases[] = {{"", false, false},
                 {"Tess", false, false},
                 {"tess", false, true},
                 {"Other", false, true},
                 {"Other", true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(AsksTakeover(c.savedBy, "Tess", c.started), c.asked) << c.savedBy;
}

// The slider counts whole seconds and the status is plain text without separators: 83 gives
// "83000".
TEST(JobActionsTest, SavedStatusIsTheSliderInMilliseconds) {
    EXPECT_EQ(SavedPositionStatus(83), "83000");
    EXPECT_EQ(SavedPositionStatus(0), "0");
    EXPECT_EQ(SavedPositionStatus(7200), "7200000");
}

// The two word lists are separate: a skip is shown as "Return" in the prompt but recorded as
// "SKIP".
TEST(JobActionsTest, PromptAndEventWords) {
    EXPECT_EQ(PromptWord(JobAction::Complete), "Complete");
    EXPECT_EQ(PromptWord(JobAction::Save), "Save");
    EXPECT_EQ(PromptWord(JobAction::Skip), "Return");
    EXPECT_EQ(EventWord(JobAction::Complete), "COMPLETED");
    EXPECT_EQ(EventWord(JobAction::Save), "SAVE");
    EXPECT_EQ(EventWord(JobAction::Skip), "SKIP");
}

// Characters other than ASCII letters and digits each become one dash, and the result ends after
// 15 characters: "Case & File 2024 notes" gives "Case---File-202". An accented letter gives one
// dash although it has two UTF-8 bytes, and blanks alone still count as an answer.
TEST(JobActionsTest, AnAnswerIsCutCleanedAndMarked) {
    const struct {
        const char* typed;
        const char* reference;
    } cases[] = {
        {"Case & File 2024 notes", "Case---File-202"},
        {"AB_12.x", "AB-12-x"},
        {"\xc3\xa9", "-"},
        {"  ", "--"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
        {"!@#$%^&*()_+=[]{};:", "---------------"},
        {"R1", "R1"},
    };
    for (const auto& c : cases) {
        // The starting mark is false, so a true mark afterwards comes from this call, even for
        // "R1", which needs no cleaning.
        const JobReference r = ApplyReferenceAnswer({"Old", false}, QString::fromUtf8(c.typed));
        EXPECT_EQ(r.reference, c.reference) << c.typed;
        EXPECT_TRUE(r.edited) << c.typed;
    }
}

// A missing value and an empty text are treated alike. Both starting marks are tried, so the call
// may neither set nor clear the mark.
TEST(JobActionsTest, NoAnswerOrAnEmptyOneKeepsReferenceAndMarkTogether) {
    for (const JobReference before : {JobReference{"R1", false}, JobReference{"First", true}}) {
        for (const std::optional<QString>& answer :
             {std::optional<QString>(), std::optional<QString>(QString())}) {
            const JobReference after = ApplyReferenceAnswer(before, answer);
            EXPECT_EQ(after.reference, before.reference);
            EXPECT_EQ(after.edited, before.edited);
        }
    }
}

// The 15 in the prompt is the length at which ApplyReferenceAnswer cuts, so the two must change
// together.
TEST(JobActionsTest, TheInputBoxNamesTheHeading) {
    EXPECT_EQ(ReferenceEditTitle("Velmora", "Matter"), "Velmora - Edit Matter Data");
    EXPECT_EQ(ReferenceEditPrompt("Matter"), "Enter new Matter data\n\n\r(15 characters max.)");
}

} // namespace
} // namespace velmora::test
