// The date order and what the work filter's dates show for it.
#include <gtest/gtest.h>

#include "config/date_format.h"

namespace velmora {
namespace {

TEST(DateFormat, OrderRoundTripsThroughTheStoredFlag) {
    for (const bool monthFirst : {true, false})
        EXPECT_EQ(IsMonthFirst(DateOrderFor(monthFirst)), monthFirst);
    EXPECT_EQ(DateOrderFor(true), "MMDDYY");
    EXPECT_EQ(DateOrderFor(false), "DDMMYY");
}

TEST(DateFormat, TooltipsAndPickerFormatFollowTheOrder) {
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

} // namespace
} // namespace velmora
