// The date order and what the work filter's dates show for it.
#include <gtest/gtest.h>

#include "config/date_format.h"

namespace velmora {
namespace {

// DateOrderFor and IsMonthFirst must stay each other's inverse for both flag values. The two
// literals are pinned as well, because a round trip would still pass if both spellings changed
// together.
TEST(DateFormat, OrderRoundTripsThroughTheStoredFlag) {
    for (const bool monthFirst : {true, false})
        EXPECT_EQ(IsMonthFirst(DateOrderFor(monthFirst)), monthFirst);
    EXPECT_EQ(DateOrderFor(true), "MMDDYY");
    EXPECT_EQ(DateOrderFor(false), "DDMMYY");
}

TEST(DateFormat, TooltipsAndPickerFormatFollowTheOrder) {
    // The tooltips are plain words and use small mm for the month, but the picker format needs
    // capital MM: in Qt date formats mm means minutes.
    const FilterDateTexts month = FilterDateTextsFor("MMDDYY");
    EXPECT_EQ(month.fromTooltip,
              "Recorded no earlier than this date.  Format mm/dd/yy or mm/dd/yyyy");
    EXPECT_EQ(month.toTooltip, "Recorded no later than this date.  Format mm/dd/yy or mm/dd/yyyy");
    EXPECT_EQ(month.pickerFormat, "MM/dd/yyyy");
    const FilterDateTexts day = FilterDateTextsFor("DDMMYY");
    EXPECT_EQ(day.fromTooltip,
              "Recorded no earlier than this date.  Format dd/mm/yy or dd/mm/yyyy");
    EXPECT_EQ(day.toTooltip, "Recorded no later than this date.  Format dd/mm/yy or dd/mm/yyyy");
    EXPECT_EQ(day.pickerFormat, "dd/MM/yyyy");
    EXPECT_EQ(EarliestFilterDate(), QDate(1995, 1, 1));
}

// The text a date picker writes, without leading zeros, in both orders.
TEST(DateFormat, PickedDateTextFollowsTheOrder) {
    const std::tuple<QDate, const char*, const char*> cases[] = {
        {QDate(2015, 3, 7), "3/7/2015", "7/3/2015"},
        {QDate(2014, 12, 25), "12/25/2014", "25/12/2014"},
        {QDate(1995, 1, 1), "1/1/1995", "1/1/1995"},
    };
    // March 7, 2015 reads 3/7/2015 in one order and 7/3/2015 in the other, so a swapped order
    // shows. January 1 reads the same in both and checks the missing zeros alone.
    for (const auto& [date, monthFirst, dayFirst] : cases) {
        EXPECT_EQ(FilterDateText(date, "MMDDYY"), monthFirst);
        EXPECT_EQ(FilterDateText(date, "DDMMYY"), dayFirst);
    }
}

} // namespace
} // namespace velmora
