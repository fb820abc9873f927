/*
 * Feeds tables of typed text to the rules for the filter boxes and compares what each rule keeps.
 * Combo positions convert to numbers and back, combo text has a rule of its own, and the other
 * boxes go through ApplyBoxRule, which also tells whether a value was over its range.
 */
#include "filters/filter_input_rules.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

TEST(FilterInputRules, ComboPositionsStandForNumbers) {
    // Position 0 is the empty choice, so a number sits one place further down: 12 is at position
    // 13, and 99 at 100 is the last.
    const std::pair<int, const char*> cases[] = {{0, ""}, {1, "0"}, {13, "12"}, {100, "99"}};
    for (const auto& [position, criterion] : cases) {
        EXPECT_EQ(CriterionForPosition(position), criterion) << position;
        EXPECT_EQ(PositionForCriterion(criterion), position) << position;
    }
    for (const char* number : {"100", "-1", "x", "1.5"})
        EXPECT_EQ(PositionForCriterion(number), -1) << number;
}

// What the Worktype and Department combos keep of typed or pasted text.
TEST(FilterInputRules, ChangeRuleKeepsAnEmptyTextOrANumberUpTo99) {
    // This is no plain cut at the first bad character: "12x" keeps "12", but "1a" and "123" keep
    // nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},    {"1", "1"},    {"12", "12"},   {"123", ""},  {"05", "0"},  {"0x", "0"},
        {"0", "0"},  {"12x", "12"}, {"99.5", ""},   {"12e5", ""}, {"12D5", ""}, {"100", ""},
        {"a", ""},   {"a1", ""},    {"1a", ""},     {"99", "99"}, {" 7", ""},   {"1 2 3", ""},
        {"9 9", ""}, {"1e999", ""}, {"Letter", ""}, {"Memo", ""}, {"-5", ""},   {"42", "42"},
    };
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(CrossReferenceComboText(QString::fromLatin1(typed)), kept) << typed;
}

TEST(FilterInputRules, DigitRuleCutsAtTheFirstRefusedCharacter) {
    // What follows the first refused character is lost, even digits: "12a34" gives "12", not
    // "1234". Length limits differ by box, with 14 for Subject, 8 for SystemID, 6 for AuthorID and
    // 2 for Work. Leading zeros stay.
    const std::tuple<CriteriaBox, const char*, const char*> cases[] = {
        {CriteriaBox::AuthorID, "12x", "12"},
        {CriteriaBox::SystemID, "12a34", "12"},
        {CriteriaBox::AuthorID, " 5", ""},
        {CriteriaBox::Length, "-3", ""},
        {CriteriaBox::Length, "1.5", "1"},
        {CriteriaBox::Subject, "007", "007"},
        {CriteriaBox::Subject, "", ""},
        {CriteriaBox::Subject, "123456789012345", "12345678901234"},
        {CriteriaBox::SystemID, "123456789", "12345678"},
        {CriteriaBox::AuthorID, "1234567", "123456"},
        {CriteriaBox::Work, "123", "12"},
        {CriteriaBox::Department, "7b", "7"},
    };
    for (const auto& [box, text, kept] : cases) {
        const BoxRuleResult result = ApplyBoxRule(box, QString::fromLatin1(text));
        EXPECT_EQ(result.text, kept) << text;
        EXPECT_FALSE(result.overRange) << text;
    }
}

TEST(FilterInputRules, ExcAsgHoldsAtMost89) {
    // The cut to two digits comes before the range check: "123" becomes "12" and is in range,
    // while "95" is lowered to "89" and reported.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"95", "89", true},  {"90", "89", true},   {"89", "89", false}, {"0", "0", false},
        {"9x5", "9", false}, {"123", "12", false}, {"", "", false},
    };
    for (const auto& [text, kept, told] : cases) {
        const BoxRuleResult result =
            ApplyBoxRule(CriteriaBox::Secretary, QString::fromLatin1(text));
        EXPECT_EQ(result.text, kept) << text;
        EXPECT_EQ(result.overRange, told) << text;
    }
}

} // namespace
} // namespace velmora::test
