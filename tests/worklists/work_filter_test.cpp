/*
 * Checks which dictations a work filter lets through. The main table starts each case from the
 * same file record and empty criteria, lets two small functions change them, and compares
 * PassesWorkFilter with the expected answer under the case's date order. The length limit and the
 * reading of date texts have tables of their own. Dates are compared as whole numbers, year first,
 * so a range check is a plain comparison of numbers, and a text that is no date gives the key 0.
 */
#include "worklists/work_filter.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

// A new dictation of 15 January 2024 by John Smith, PIN 12.
DemographicFields File() {
    DemographicFields f;
    // The leading zeros count, as file numbers are compared as text: the filter "0012" finds this
    // file but not one numbered "12".
    f.FileNumber = QStringLiteral("0012");
    f.AuthorName = QStringLiteral("John-Smith");
    f.AuthorPin = 12;
    f.DeptNumber = 3;
    // The value 0 means no exclusive assignment; it is what "Plus Any" lets in beside the number
    // asked for.
    f.ExcAsg = 0;
    f.WorkNumber = 5;
    f.Reference = QStringLiteral("R1");
    f.Status = QStringLiteral("0");
    f.Priority = QStringLiteral("0");
    // Built as year * 10000 + month * 100 + day: 20240000 + 100 + 15. Keys therefore sort in the
    // order of their dates.
    f.DictDateKey = 20240115;
    // A name is set although the file counts as never saved, so the case "tran ann / never saved"
    // shows that a different name alone holds nothing back.
    f.Transcriptionist = QStringLiteral("Bob");
    return f;
}

// One row of the table. The two functions change the criteria and the record in place, and passes
// is the answer expected for the pair.
struct FilterCase {
    const char* what;
    std::function<void(WorkFilterCriteria&)> filter;
    std::function<void(DemographicFields&)> file;
    bool passes;
    // The default lets rows leave the date order out; only the day-first rows at the end of the
    // table give their own.
    const char* dateOrder = "MMDDYY";
};

// Sets the status together with the name, because the transcriptionist filter looks at the name
// only once a file counts as saved.
void Saved(DemographicFields& f, const char* by) {
    f.Status = QStringLiteral("61250");
    f.Transcriptionist = QString::fromLatin1(by);
}

// Two kinds of rows need care. A void range drops the date test instead of selecting nothing: a
// From of 1/15/2003 alone would shut out 20100101 if it were applied, yet that file passes. And
// 5/1/2024 is 20240105 read day first but 20240501 read month first, so the last two rows tell the
// two orders apart.
TEST(WorkFilterMatch, FilesAgainstFilters) {
    using C = WorkFilterCriteria;
    using F = DemographicFields;
    // Generic, so that one lambda fits both slots, whose argument types differ.
    auto none = [](auto&) {};
    const FilterCase cases[] = {
        {"nothing set", none, none, true},
        // Author: without regard to case; blanks are "-" in the name.
        {"author smith / SMITH", [](C& c) { c.txtInQueueFilterAuthor = "smith"; },
         [](F& f) { f.AuthorName = "SMITH"; }, true},
        {"author smith / Smith", [](C& c) { c.txtInQueueFilterAuthor = "smith"; },
         [](F& f) { f.AuthorName = "Smith"; }, true},
        {"author with a blank", [](C& c) { c.txtInQueueFilterAuthor = "John Smith"; }, none, false},
        // Transcriptionist: holds back only saved dictations.
        {"tran ann / never saved", [](C& c) { c.txtInQueueFilterSaved = "ann"; }, none, true},
        {"tran ann / saved by Ann", [](C& c) { c.txtInQueueFilterSaved = "ann"; },
         [](F& f) { Saved(f, "Ann"); }, true},
        {"tran ann / saved by Bob", [](C& c) { c.txtInQueueFilterSaved = "ann"; },
         [](F& f) { Saved(f, "Bob"); }, false},
        {"saved only / never saved", [](C& c) { c.chkInQueueFilterSavedOnly = true; }, none, false},
        {"saved only / saved", [](C& c) { c.chkInQueueFilterSavedOnly = true; },
         [](F& f) { Saved(f, "Bob"); }, true},
        // PIN: read as a number; a box that is no number selects nothing.
        {"pin 0012 / 12", [](C& c) { c.txtInQueueFilterAuthorID = "0012"; }, none, true},
        {"pin 0012 / 120", [](C& c) { c.txtInQueueFilterAuthorID = "0012"; },
         [](F& f) { f.AuthorPin = 120; }, false},
        {"pin 12abc", [](C& c) { c.txtInQueueFilterAuthorID = "12abc"; }, none, false},
        {"pin abc / priority only, priority file",
         [](C& c) {
             // The file is a priority file, so only the unreadable PIN can shut it out: one failed
             // filter is enough, whatever the others say.
             c.txtInQueueFilterAuthorID = "abc";
             c.chkInQueueFilterPriority = true;
         },
         [](F& f) { f.Priority = "P"; }, false},
        // File number, work type, department and Reference: exact texts.
        {"file 0012 / 0012", [](C& c) { c.txtInQueueFilterSystemID = "0012"; }, none, true},
        {"file 0012 / 12", [](C& c) { c.txtInQueueFilterSystemID = "0012"; },
         [](F& f) { f.FileNumber = "12"; }, false},
        {"work 5 / 5", [](C& c) { c.txtInQueueFilterWork = "5"; }, none, true},
        {"work 05 / 5", [](C& c) { c.txtInQueueFilterWork = "05"; }, none, false},
        {"dept 3 / 3", [](C& c) { c.txtInQueueFilterDepartment = "3"; }, none, true},
        {"dept 3 / 4", [](C& c) { c.txtInQueueFilterDepartment = "3"; },
         [](F& f) { f.DeptNumber = 4; }, false},
        {"reference r1 / R1", [](C& c) { c.txtInQueueFilterSubject = "r1"; }, none, false},
        {"reference R1 / R1", [](C& c) { c.txtInQueueFilterSubject = "R1"; }, none, true},
        // Exclusive assignment, with and without "Plus Any".
        {"asg 5 / 5", [](C& c) { c.txtInQueueFilterSecretary = "5"; }, [](F& f) { f.ExcAsg = 5; },
         true},
        {"asg 5 / 0", [](C& c) { c.txtInQueueFilterSecretary = "5"; }, none, false},
        {"asg 5 / 7", [](C& c) { c.txtInQueueFilterSecretary = "5"; }, [](F& f) { f.ExcAsg = 7; },
         false},
        {"asg 5 plus any / 5",
         [](C& c) {
             c.txtInQueueFilterSecretary = "5";
             c.chkInQueueFilterExcAsgPlusAny = true;
         },
         [](F& f) { f.ExcAsg = 5; }, true},
        {"asg 5 plus any / 0",
         [](C& c) {
             // With the box ticked, 5 and 0 both pass and 7 still fails; without it, 0 fails too.
             c.txtInQueueFilterSecretary = "5";
             c.chkInQueueFilterExcAsgPlusAny = true;
         },
         none, true},
        {"asg 5 plus any / 7",
         [](C& c) {
             c.txtInQueueFilterSecretary = "5";
             c.chkInQueueFilterExcAsgPlusAny = true;
         },
         [](F& f) { f.ExcAsg = 7; }, false},
        {"priority only / normal", [](C& c) { c.chkInQueueFilterPriority = true; }, none, false},
        {"priority only / priority", [](C& c) { c.chkInQueueFilterPriority = true; },
         [](F& f) { f.Priority = "P"; }, true},
        // Date range: both ends inside; an empty To box is the From day.
        {"from 1/15/2024 / that day", [](C& c) { c.txtInQueueFilterDateFrom = "1/15/2024"; }, none,
         true},
        {"from 1/15/2024 / next day", [](C& c) { c.txtInQueueFilterDateFrom = "1/15/2024"; },
         [](F& f) { f.DictDateKey = 20240116; }, false},
        {"from 1/15/2024 / day before", [](C& c) { c.txtInQueueFilterDateFrom = "1/15/2024"; },
         [](F& f) { f.DictDateKey = 20240114; }, false},
        {"from 01/15/24 / that day", [](C& c) { c.txtInQueueFilterDateFrom = "01/15/24"; }, none,
         true},
        {"from 1/15/24 / next day", [](C& c) { c.txtInQueueFilterDateFrom = "1/15/24"; },
         [](F& f) { f.DictDateKey = 20240116; }, false},
        {"to unreadable / From day alone",
         [](C& c) {
             // An unreadable To counts as an empty one, so the range is 20240115 to 20240115 and
             // the next day falls outside. It does not make the range void, as an unreadable From
             // does.
             c.txtInQueueFilterDateFrom = "1/15/2024";
             c.txtInQueueFilterDateTo = "soon";
         },
         [](F& f) { f.DictDateKey = 20240116; }, false},
        {"from 1/15/2024 to 1/20/2024 / last day",
         [](C& c) {
             c.txtInQueueFilterDateFrom = "1/15/2024";
             c.txtInQueueFilterDateTo = "1/20/2024";
         },
         [](F& f) { f.DictDateKey = 20240120; }, true},
        // Void ranges let every date pass.
        {"void: before 2004", [](C& c) { c.txtInQueueFilterDateFrom = "1/15/2003"; },
         [](F& f) { f.DictDateKey = 20100101; }, true},
        {"void: two-digit 03", [](C& c) { c.txtInQueueFilterDateFrom = "1/15/03"; },
         [](F& f) { f.DictDateKey = 20100101; }, true},
        {"void: backwards",
         [](C& c) {
             // The From key 20240201 is above the To key 20240101, so the range is void and a file
             // from 2023 passes.
             c.txtInQueueFilterDateFrom = "2/1/2024";
             c.txtInQueueFilterDateTo = "1/1/2024";
         },
         [](F& f) { f.DictDateKey = 20230101; }, true},
        {"void: from unreadable", [](C& c) { c.txtInQueueFilterDateFrom = "yesterday"; },
         [](F& f) { f.DictDateKey = 20230101; }, true},
        {"void: from no date", [](C& c) { c.txtInQueueFilterDateFrom = "2/30/2024"; },
         [](F& f) { f.DictDateKey = 20230101; }, true},
        {"void: day first under MMDDYY", [](C& c) { c.txtInQueueFilterDateFrom = "15/01/2024"; },
         [](F& f) { f.DictDateKey = 20230101; }, true},
        // Day first.
        {"DDMMYY 15/01 to 20/01 / first day",
         [](C& c) {
             // Month first, 15 would be no month and the range would be void; these rows pass or
             // fail by the range only because the order is DDMMYY.
             c.txtInQueueFilterDateFrom = "15/01/2024";
             c.txtInQueueFilterDateTo = "20/01/2024";
         },
         none, true, "DDMMYY"},
        {"DDMMYY 15/01 to 20/01 / last day",
         [](C& c) {
             c.txtInQueueFilterDateFrom = "15/01/2024";
             c.txtInQueueFilterDateTo = "20/01/2024";
         },
         [](F& f) { f.DictDateKey = 20240120; }, true, "DDMMYY"},
        {"DDMMYY 15/01 to 20/01 / day after",
         [](C& c) {
             // The range ends at 20240120, so a file one day later is the first to fail.
             c.txtInQueueFilterDateFrom = "15/01/2024";
             c.txtInQueueFilterDateTo = "20/01/2024";
         },
         [](F& f) { f.DictDateKey = 20240121; }, false, "DDMMYY"},
        {"DDMMYY 5/1/2024 / 5 January", [](C& c) { c.txtInQueueFilterDateFrom = "5/1/2024"; },
         [](F& f) { f.DictDateKey = 20240105; }, true, "DDMMYY"},
        {"DDMMYY 5/1/2024 / 1 May", [](C& c) { c.txtInQueueFilterDateFrom = "5/1/2024"; },
         [](F& f) { f.DictDateKey = 20240501; }, false, "DDMMYY"},
    };
    for (const FilterCase& c : cases) {
        // Criteria and record are made anew for each row, so no row sees what another one set.
        WorkFilterCriteria criteria;
        c.filter(criteria);
        DemographicFields file = File();
        c.file(file);
        EXPECT_EQ(PassesWorkFilter(file, criteria, QString::fromLatin1(c.dateOrder)), c.passes)
            << c.what;
    }
}

// The box holds minutes and the length is in milliseconds: "5" gives 5 * 60000 = 300000, which
// still passes, while 300000.5 does not. An empty box sets no limit, but "0" is a real limit of
// zero. Unlike the PIN box, this one reads the leading number and ignores the rest, so "2x" means
// 120000 and "abc" means 0.
TEST(WorkFilterMatch, LengthAgainstTheLengthBox) {
    const struct {
        const char* box;
        // A fraction is kept, so half a millisecond over the limit is enough to fail.
        double lengthMs;
        bool passes;
    } cases[] = {
        {"", 9e9, true},   {"5", 300000, true},  {"5", 300000.5, false},
        {"0", 0, true},    {"0", 0.5, false},    {"abc", 0, true},
        {"abc", 1, false}, {"2x", 120000, true}, {"2x", 120001, false},
    };
    for (const auto& c : cases) {
        WorkFilterCriteria criteria;
        criteria.txtInQueueFilterLength = QString::fromLatin1(c.box);
        EXPECT_EQ(PassesLengthTest(c.lengthMs, criteria), c.passes) << c.box << " " << c.lengthMs;
    }
}

TEST(WorkFilterMatch, DateRangeKeys) {
    WorkFilterCriteria c;
    // The blanks around the text are ignored, and one-digit months and days are accepted.
    c.txtInQueueFilterDateFrom = QStringLiteral(" 1/5/2024 ");
    // Two-digit years split between 29 and 30: 29 is read as 2029, and 30 as 1930 further down.
    c.txtInQueueFilterDateTo = QStringLiteral("12/31/29");
    FilterDateRange range = WorkFilterDateRange(c, QStringLiteral("MMDDYY"));
    EXPECT_EQ(range.FilterDateFromKey, 20240105);
    EXPECT_EQ(range.FilterDateToKey, 20291231);
    EXPECT_FALSE(range.Void);
    c.txtInQueueFilterDateTo = QStringLiteral("1/1/30"); // 1930: before the From date
    range = WorkFilterDateRange(c, QStringLiteral("MMDDYY"));
    // The key is still filled in when the range is void, so callers have to look at Void before
    // they use the keys.
    EXPECT_EQ(range.FilterDateToKey, 19300101);
    EXPECT_TRUE(range.Void);
    // Each text breaks one rule: nothing at all, too few parts, too many parts, dashes for
    // slashes, a month 13, a three-digit year, a letter for the month.
    for (const char* text :
         {"", "1/5", "1/5/2024/1", "1-5-2024", "13/5/2024", "1/5/224", "a/5/2024"})
        EXPECT_EQ(FilterDateKey(QString::fromLatin1(text), QStringLiteral("MMDDYY")), 0) << text;
}

} // namespace
} // namespace velmora
