/*
 * Checks ParseDemographicName against sample file names whose parts are separated by blanks, with
 * an underscore before an optional second block. The table test changes one part of a sample name
 * at a time and compares the outcome and at most one resulting member, while two further tests
 * compare nearly the whole record under several date orders. A seeded generator then produces
 * 20000 names. Those that parse must give the same record twice, and the rest go through
 * BuildFallbackName, whose result is parsed again and compared. The tests share a fixed clock and
 * typist, so results do not depend on the day or machine they run on.
 */
#include "intake/demographic_name.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <random>

#include "dictation_names.h"
#include "intake/fallback_rename.h"

using velmora::BuildFallbackName;
using velmora::DemographicFields;
using velmora::ParseDemographicName;
using velmora::ParseOutcome;

namespace {

// Month, day and minute have one digit here, so a test can tell padded output such as "03/08/2026"
// from unpadded output such as "3 8 2026".
const QDateTime kNow(QDate(2026, 3, 8), QTime(14, 2, 41));
const QString kTypist = QStringLiteral("Typist9");

const QString& kExample1 = velmora::test::kExampleName;
const QString& kExample2 = velmora::test::kExampleWithBlock;

// Example 1 with field `number` (1 to 16) replaced.
QString WithField(int number, const QString& value) {
    // The split keeps empty parts, so an empty value still leaves its two separators and the field
    // count stays right. A value that contains a blank adds a separator instead, which is how the
    // table gets a name with 16 blanks rather than 15.
    QStringList fields = kExample1.section(u'_', 0, 0).split(u' ');
    fields[number - 1] = value;
    return fields.join(u' ') + QStringLiteral("_.wav");
}

// Example 2 with block field `number` (17 to 24) replaced.
QString WithBlockField(int number, const QString& value) {
    const QString head = kExample2.section(u'_', 0, 0);
    // Dropping the four characters of ".wav" first leaves field 24 bare, so replacing it does not
    // lose the extension, which is put back at the end.
    QStringList block = kExample2.section(u'_', 1).chopped(4).split(u' ');
    // The block starts at field 17, so number 18 selects index 1 and number 24 the last index, 7.
    block[number - 17] = value;
    return head + u'_' + block.join(u' ') + QStringLiteral(".wav");
}

// Supplies the fixed typist and clock. The default order puts the month first, and the expected
// dates in the table rely on that.
velmora::DemographicParse Parse(const QString& name, const QString& order = "MMDDYY") {
    return ParseDemographicName(name, order, kTypist, kNow);
}

const char* OutcomeName(ParseOutcome o) {
    // There is no default label, so a compiler can warn when an enumerator is added without a name
    // here. The "?" covers values outside the enumeration.
    switch (o) {
    case ParseOutcome::Ok:
        return "Ok";
    case ParseOutcome::TestFailed:
        return "TestFailed";
    case ParseOutcome::Fault:
        return "Fault";
    }
    return "?";
}

// One member as text, so that a table can name what it checks.
QString Member(const DemographicFields& f, const std::string& member) {
    if (member == "FileNumber") return f.FileNumber;
    if (member == "AuthorName") return f.AuthorName;
    if (member == "AuthorPin") return QString::number(f.AuthorPin);
    if (member == "DeptNumber") return QString::number(f.DeptNumber);
    if (member == "ExcAsg") return QString::number(f.ExcAsg);
    if (member == "WorkNumber") return QString::number(f.WorkNumber);
    if (member == "Reference") return f.Reference;
    if (member == "Status") return f.Status;
    if (member == "Priority") return f.Priority;
    if (member == "DictDate") return f.DictDate;
    if (member == "DictTime") return f.DictTime;
    if (member == "DictDateKey") return QString::number(f.DictDateKey);
    if (member == "DictDateTimeKey") return f.DictDateTimeKey;
    if (member == "Transcriptionist") return f.Transcriptionist;
    if (member == "TranId") return f.TranId;
    if (member == "TranDate") return f.TranDate;
    if (member == "TranTime") return f.TranTime;
    ADD_FAILURE() << "no member " << member;
    return {};
}

// One row of the table. Rows that expect TestFailed or Fault leave member and value empty, because
// a parse that is not Ok has to return default fields.
struct NameCase {
    const char* what;
    QString name;
    ParseOutcome outcome;
    std::string member; // checked when the outcome is Ok
    QString value;
};

} // namespace

TEST(DemographicNameTest, FieldTestsAndFaults) {
    const QString ref15(15, u'R');
    // Long enough to bring the whole name to exactly 255 characters: the author it replaces,
    // "Author-One", has 10, so those are added back to the space that is left. One more "a" gives
    // 256, which must be a Fault.
    const QString longAuthor(255 - kExample1.size() + 10, u'a');
    using O = ParseOutcome;
    // The rows separate two kinds of refusal. A number that can be stored but lies outside its
    // field's range is TestFailed, while one too large for its type is a Fault: department 100
    // fails the test, but 300 does not fit a byte. Most limits are probed on both sides, such as
    // hour 24 and 25 or reference lengths 15 and 16. Numbers are read leniently in the pin, where
    // "17abc" gives 17 and "&H1F" gives 31, and halves go to the even neighbour, so 2.5 gives 2
    // and 3.5 gives 4.
    const std::vector<NameCase> cases = {
        {"first example", kExample1, O::Ok, "FileNumber", "1234"},
        {"second example", kExample2, O::Ok, "Transcriptionist", "Typist1"},
        {"file number 0", WithField(1, "0"), O::Ok, "FileNumber", "0"},
        {"file number 00", WithField(1, "00"), O::Ok, "FileNumber", "00"},
        {"file number 0000", WithField(1, "0000"), O::Ok, "FileNumber", "0000"},
        {"file number of eight digits", WithField(1, "99999999"), O::Ok, "FileNumber", "99999999"},
        {"file number abc reads as 0", WithField(1, "abc"), O::TestFailed, "", ""},
        {"file number of nine digits", WithField(1, "123456789"), O::TestFailed, "", ""},
        {"field 2 holds anything", WithField(2, "any#thing"), O::Ok, "AuthorName", "Author-One"},
        {"author as written", WithField(3, "Anne-de-Vries"), O::Ok, "AuthorName", "Anne-de-Vries"},
        {"pin 999999", WithField(4, "999999"), O::Ok, "AuthorPin", "999999"},
        {"pin 1000000", WithField(4, "1000000"), O::TestFailed, "", ""},
        {"pin beyond 32 bits", WithField(4, "4294967296"), O::Fault, "", ""},
        {"pin half rounds to even (down)", WithField(4, "2.5"), O::Ok, "AuthorPin", "2"},
        {"pin half rounds to even (up)", WithField(4, "3.5"), O::Ok, "AuthorPin", "4"},
        {"pin with trailing text", WithField(4, "17abc"), O::Ok, "AuthorPin", "17"},
        {"pin in hexadecimal", WithField(4, "&H1F"), O::Ok, "AuthorPin", "31"},
        {"pin with exponent", WithField(4, "12E3"), O::Ok, "AuthorPin", "12000"},
        {"month 0", WithField(5, "0"), O::TestFailed, "", ""},
        {"month 13", WithField(5, "13"), O::TestFailed, "", ""},
        {"month 03 stays", WithField(5, "03"), O::Ok, "DictDateTimeKey", "20260307090507"},
        {"day 31", WithField(6, "31"), O::Ok, "DictDate", "03/31/2026"},
        {"day 32", WithField(6, "32"), O::TestFailed, "", ""},
        {"day 03 stays", WithField(6, "03"), O::Ok, "DictDateKey", "20260303"},
        {"year 1994", WithField(7, "1994"), O::TestFailed, "", ""},
        {"year 2100", WithField(7, "2100"), O::Ok, "DictDateKey", "21000307"},
        {"year 2101", WithField(7, "2101"), O::TestFailed, "", ""},
        {"year 2026a: key is no number", WithField(7, "2026a"), O::Fault, "", ""},
        {"hour 24", WithField(8, "24"), O::Ok, "DictTime", "24:05:07"},
        {"hour 25", WithField(8, "25"), O::TestFailed, "", ""},
        {"hour with two digits", WithField(8, "09"), O::Ok, "DictTime", "09:05:07"},
        {"empty hour", WithField(8, ""), O::Ok, "DictTime", "0:05:07"},
        {"minute 59", WithField(9, "59"), O::Ok, "DictTime", "09:59:07"},
        {"minute 60", WithField(9, "60"), O::TestFailed, "", ""},
        {"second 60", WithField(10, "60"), O::TestFailed, "", ""},
        {"department 0", WithField(11, "0"), O::TestFailed, "", ""},
        {"department 99", WithField(11, "99"), O::Ok, "DeptNumber", "99"},
        {"department 100", WithField(11, "100"), O::TestFailed, "", ""},
        {"department 300 is outside a byte", WithField(11, "300"), O::Fault, "", ""},
        {"department -1 is outside a byte", WithField(11, "-1"), O::Fault, "", ""},
        {"exclusive assignment 89", WithField(12, "89"), O::Ok, "ExcAsg", "89"},
        {"exclusive assignment 90", WithField(12, "90"), O::TestFailed, "", ""},
        {"exclusive assignment beyond 16 bits", WithField(12, "40000"), O::Fault, "", ""},
        {"work type 0", WithField(13, "0"), O::Ok, "WorkNumber", "0"},
        {"work type 100", WithField(13, "100"), O::TestFailed, "", ""},
        {"work type 256", WithField(13, "256"), O::Fault, "", ""},
        {"reference of 15", WithField(14, ref15), O::Ok, "Reference", ref15},
        {"reference of 16", WithField(14, ref15 + u'R'), O::TestFailed, "", ""},
        {"status as written", WithField(15, "Completed"), O::Ok, "Status", "Completed"},
        {"priority 0", WithField(16, "0"), O::Ok, "Priority", "0"},
        {"priority p", WithField(16, "p"), O::TestFailed, "", ""},
        {"priority PP", WithField(16, "PP"), O::TestFailed, "", ""},
        {"16 blanks before the _", WithField(3, "Author One"), O::TestFailed, "", ""},
        {"_ inside the author", WithField(3, "Author_One"), O::TestFailed, "", ""},
        {"15 blanks and no _", QString(kExample1).replace("P_.", "P."), O::Fault, "", ""},
        {"6 blanks in the block", QString(kExample2).replace(" 41.", "41."), O::TestFailed, "", ""},
        {"8 blanks in the block", QString(kExample2).replace(" 41.", " 4 1."), O::TestFailed, "",
         ""},
        {"block without its final .", kExample2.chopped(4), O::Fault, "", ""},
        {"no blank after _ and no .", QString(kExample1).replace("_.", "_x."), O::Fault, "", ""},
        {"_ ends the name", QString(kExample1).chopped(5) + u'_', O::Fault, "", ""},
        {"tran id 901", WithBlockField(18, "901"), O::Ok, "TranId", "989"},
        {"tran id 950", WithBlockField(18, "950"), O::Ok, "TranId", "989"},
        {"tran id 900", WithBlockField(18, "900"), O::TestFailed, "", ""},
        {"tran id 990", WithBlockField(18, "990"), O::TestFailed, "", ""},
        {"completion month 13", WithBlockField(19, "13"), O::TestFailed, "", ""},
        {"completion day 32", WithBlockField(20, "32"), O::TestFailed, "", ""},
        {"completion year 1994", WithBlockField(21, "1994"), O::TestFailed, "", ""},
        {"completion hour 25", WithBlockField(22, "25"), O::TestFailed, "", ""},
        {"completion minute 60", WithBlockField(23, "60"), O::TestFailed, "", ""},
        {"completion second 60", WithBlockField(24, "60"), O::TestFailed, "", ""},
        {"completion time padded", WithBlockField(22, "4"), O::Ok, "TranTime", "04:02:41"},
        {"four-letter extension after _.", QString(kExample1).replace(".wav", ".wave"), O::Ok,
         "Priority", "P"},
        {"four-letter extension after a block", QString(kExample2).replace(".wav", ".mpeg"), O::Ok,
         "TranTime", "14:02:41"},
        {"name of 255 characters", WithField(3, longAuthor), O::Ok, "Priority", "P"},
        {"name over 255 characters", WithField(3, longAuthor + u'a'), O::Fault, "", ""},
        {"name under 3 characters", "ab", O::Fault, "", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parse = Parse(c.name);
        // Comparing the names rather than the enumerators makes a failure print "Fault" or "Ok" in
        // words.
        EXPECT_STREQ(OutcomeName(parse.Outcome), OutcomeName(c.outcome)) << c.name.toStdString();
        // This looks at the actual outcome, not the expected one, so a refused name may never hand
        // back a partly filled record, even in a row that has already failed.
        if (parse.Outcome != ParseOutcome::Ok) {
            EXPECT_EQ(parse.Fields, DemographicFields());
        }
        // The member is compared only if the parse really succeeded. Otherwise a wrong outcome
        // would be reported a second time as a wrong value.
        if (c.outcome == ParseOutcome::Ok && parse.Outcome == ParseOutcome::Ok &&
            !c.member.empty()) {
            EXPECT_EQ(Member(parse.Fields, c.member), c.value) << c.member;
        }
    }
    // Guards the length arithmetic above: if the example's author changed length, the two rows
    // around the 255 limit would no longer test that limit.
    EXPECT_EQ(WithField(3, longAuthor).size(), 255);
}

TEST(DemographicNameTest, FirstExampleUnderEachDateOrder) {
    struct Row {
        QString order, dictDate;
    };
    // Of these four orders only the exact text "MMDDYY" puts the month first. The lower-case
    // spelling and the empty string both give day first, so the comparison is case-sensitive and
    // day first is the fallback.
    for (const Row& row : {Row{"MMDDYY", "03/07/2026"}, Row{"DDMMYY", "07/03/2026"},
                           Row{"mmddyy", "07/03/2026"}, Row{"", "07/03/2026"}}) {
        SCOPED_TRACE(row.order.toStdString());
        const auto parse = Parse(kExample1, row.order);
        // A failed ASSERT leaves the whole test, so the remaining orders are not tried. Without
        // it, each check below would fail on default fields.
        ASSERT_EQ(parse.Outcome, ParseOutcome::Ok);
        const DemographicFields& f = parse.Fields;
        EXPECT_EQ(f.DictDate, row.dictDate);
        EXPECT_EQ(f.FileNumber, "1234");
        EXPECT_EQ(f.AuthorName, "Author-One");
        EXPECT_EQ(f.AuthorPin, 4711);
        EXPECT_EQ(f.DeptNumber, 12);
        EXPECT_EQ(f.ExcAsg, 0);
        EXPECT_EQ(f.WorkNumber, 3);
        EXPECT_EQ(f.Reference, "X-1001");
        EXPECT_EQ(f.Status, "0");
        EXPECT_EQ(f.Priority, "P");
        EXPECT_EQ(f.DictTime, "09:05:07");
        // Both keys run from year down to day, or down to second, whatever the order, so 7 March
        // 2026 is 20260307 even where DictDate reads "07/03/2026".
        EXPECT_EQ(f.DictDateKey, 20260307);
        EXPECT_EQ(f.DictDateTimeKey, "20260307090507");
        // Without a block: the current transcriptionist and now, blank-separated.
        EXPECT_EQ(f.Transcriptionist, kTypist);
        EXPECT_EQ(f.TranId, "989");
        // Taken from the clock, the date stays month first under each of the four orders and gets
        // no leading zeros, unlike a date read from a block.
        EXPECT_EQ(f.TranDate, "3 8 2026");
        EXPECT_EQ(f.TranTime, "14 2 41");
    }
    // Each parse reads the time it is given.
    const auto later = ParseDemographicName(kExample1, "MMDDYY", kTypist,
                                            QDateTime(QDate(2030, 12, 1), QTime(0, 0, 9)));
    EXPECT_EQ(later.Fields.TranDate, "12 1 2030");
    EXPECT_EQ(later.Fields.TranTime, "0 0 9");
    EXPECT_EQ(Parse(kExample1).Fields.TranTime, "14 2 41");
}

TEST(DemographicNameTest, SecondExampleUnderEachDateOrder) {
    struct Row {
        QString order, dictDate, tranDate;
    };
    for (const Row& row :
         {Row{"MMDDYY", "03/07/2026", "03/08/2026"}, Row{"DDMMYY", "07/03/2026", "08/03/2026"},
          Row{"YYMMDD", "07/03/2026", "08/03/2026"}}) {
        SCOPED_TRACE(row.order.toStdString());
        // The block's completion time equals kNow, so a different clock is passed here. A parse
        // that used the clock instead of the block would give a date in 2030.
        const auto parse = ParseDemographicName(kExample2, row.order, kTypist,
                                                QDateTime(QDate(2030, 1, 1), QTime(1, 1, 1)));
        ASSERT_EQ(parse.Outcome, ParseOutcome::Ok);
        const DemographicFields& f = parse.Fields;
        EXPECT_EQ(f.DictDate, row.dictDate);
        EXPECT_EQ(f.Transcriptionist, "Typist1");
        EXPECT_EQ(f.Status, "61250");
        EXPECT_EQ(f.TranId, "989");
        EXPECT_EQ(f.TranDate, row.tranDate);
        EXPECT_EQ(f.TranTime, "14:02:41");
    }
}

TEST(DemographicNameTest, FieldTwoDoesNotAffectTheRecord) {
    const auto plain = Parse(kExample1);
    const auto other = Parse(WithField(2, "zz!9"));
    ASSERT_EQ(other.Outcome, ParseOutcome::Ok);
    // The whole records can be compared because both parses used the same clock and typist.
    EXPECT_EQ(plain.Fields, other.Fields);
}

namespace {

// Random names, half of them built along the layout so that many parse.
class NameGenerator {
  public:
    explicit NameGenerator(unsigned seed) : rng_(seed) {}

    QString Next() {
        // Lengths run from 0 to 299, so these names also fall below the minimum of 3 characters
        // and above the maximum of 255.
        if (Pick(2) == 0) return Printable(Pick(300));
        QStringList fields;
        for (int i = 0; i < 16; ++i)
            fields << Field(i);
        QString name = fields.join(u' ') + u'_';
        if (Pick(2) == 0) {
            // The block's name avoids the three separator characters. The numbers reach just past
            // what the parser accepts, for example month 0 to 13 and hour 0 to 25. The year is
            // drawn from 0 to 2100 and so is 1994 or lower about 95 times in 100, which means that
            // most names with a block are refused and go on to the fallback check.
            QStringList block{Printable(1 + Pick(8), "._ "),
                              "989",
                              Number(14),
                              Number(33),
                              Number(2101),
                              Number(26),
                              Number(61),
                              Number(61)};
            name += block.join(u' ');
        }
        // The extension has 0 to 4 characters and may itself contain a blank or an underscore,
        // which the round-trip check has to allow for.
        name += u'.' + Printable(Pick(5));
        // Now and then spoil one character.
        if (Pick(8) == 0) name[Pick(int(name.size()))] = QChar(char16_t(32 + Pick(95)));
        return name;
    }

  private:
    // Returns 0 to n - 1. The distribution needs a lower bound no greater than its upper one, so n
    // = 0 is treated like n = 1 and gives 0.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, std::max(0, n - 1))(rng_); }
    QString Number(int below) { return QString::number(Pick(below)); }
    QString Printable(int length, const char* avoid = "") {
        QString s;
        while (s.size() < length) {
            // Codes 32 to 126 are the printable ASCII characters. Zero cannot occur, which matters
            // because strchr would find it at the end of any avoid string and reject it.
            const char c = char(32 + Pick(95));
            if (!std::strchr(avoid, c)) s += QLatin1Char(c);
        }
        return s;
    }
    QString Field(int i) {
        // The index counts from 0, so case 4 is field 5, the month. Text fields avoid blanks and
        // underscores so that they do not shift the fields after them.
        switch (i) {
        case 0:
            return Pick(3) ? Number(100000) : Printable(3, " _");
        case 2:
            return Printable(1 + Pick(12), " _");
        case 4:
            return Number(14);
        case 5:
            return Number(33);
        case 6:
            // Gives 1990 to 2104, which crosses both year limits: the table shows 1994 and 2101
            // refused.
            return QString::number(1990 + Pick(115));
        case 13:
            // Lengths 0 to 16 include the empty reference and the first length that is refused.
            return Printable(Pick(17), " _");
        case 14:
            return Pick(2) ? "0" : Number(100000);
        case 15:
            // Three times in four this is one of the accepted values "0" and "P", since a random
            // character would nearly always make the name fail.
            return Pick(4) ? (Pick(2) ? "0" : "P") : Printable(1, " _");
        case 3:
            return Number(1000010);
        case 7:
            return Number(26);
        case 10:
            return Number(101);
        case 11:
            return Number(91);
        case 12:
            return Number(101);
        default:
            // Serves field 2 and the minute and second, fields 9 and 10. Of the numbers 0 to 60
            // only 60 is refused as a minute or second.
            return Pick(8) ? Number(61) : Printable(1 + Pick(4), " _");
        }
    }
    std::mt19937 rng_;
};

// Leaves out Transcriptionist, TranId, TranDate and TranTime. For a name without a block the
// typist, date and time come from the arguments of the parse and not from the name.
bool SameDictation(const DemographicFields& a, const DemographicFields& b) {
    return a.FileNumber == b.FileNumber && a.AuthorName == b.AuthorName &&
           a.AuthorPin == b.AuthorPin && a.DeptNumber == b.DeptNumber && a.ExcAsg == b.ExcAsg &&
           a.WorkNumber == b.WorkNumber && a.Reference == b.Reference && a.Status == b.Status &&
           a.Priority == b.Priority && a.DictDate == b.DictDate && a.DictTime == b.DictTime &&
           a.DictDateKey == b.DictDateKey && a.DictDateTimeKey == b.DictDateTimeKey;
}

} // namespace

// Any printable name: the parse neither crashes nor depends on anything but
// its inputs, a fallback name fits the file system, and it is one the parse
// reads back to the same record (unless the old name put a blank or "_" into
// the reference or the extension, which the next parse then mends).
TEST(DemographicNameTest, RandomNamesParseConsistently) {
    // The fixed seed lets a failing name be reproduced by running the test again.
    NameGenerator gen(20260307);
    int ok = 0, fallbacks = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString name = gen.Next();
        SCOPED_TRACE(name.toStdString());
        const auto first = Parse(name);
        const auto again = Parse(name);
        ASSERT_EQ(first.Outcome, again.Outcome);
        if (first.Outcome == ParseOutcome::Ok) {
            ++ok;
            ASSERT_EQ(first.Fields, again.Fields);
            // The same id is expected with or without a block, just as the table expects 989 for a
            // block that says 901.
            ASSERT_EQ(first.Fields.TranId, "989");
            // The two keys must agree on the date: the first eight digits of 20260307090507 are
            // 20260307.
            ASSERT_EQ(first.Fields.DictDateTimeKey.left(8).toInt(), first.Fields.DictDateKey);
            continue;
        }
        // The date order has to match the default of Parse, or DictDate would differ after the
        // second parse. The third argument runs from 1 to 99 and starts again: i = 98 gives 99 and
        // i = 99 gives 1.
        const auto fallback = BuildFallbackName(name, "MMDDYY", 1 + i % 99, kNow);
        const QString ext = fallback.NewName.section(QStringLiteral("_."), 1);
        // The limit is checked on the encoded name, so it counts bytes, which can be more than the
        // number of characters. The check comes before the skip below and so covers every fallback
        // name.
        ASSERT_LE(QFile::encodeName(fallback.NewName).size(), 255)
            << fallback.NewName.toStdString();
        if (fallback.Fields.Reference.contains(u' ') || fallback.Fields.Reference.contains(u'_') ||
            ext.contains(u' '))
            continue;
        // Counts only names that reach the second parse. Skipped ones are in neither counter, so
        // the two need not add up to 20000.
        ++fallbacks;
        const auto reparsed = Parse(fallback.NewName);
        ASSERT_EQ(reparsed.Outcome, ParseOutcome::Ok) << fallback.NewName.toStdString();
        ASSERT_TRUE(SameDictation(reparsed.Fields, fallback.Fields))
            << fallback.NewName.toStdString();
    }
    // The generator must reach both branches to mean anything.
    EXPECT_GT(ok, 1000);
    EXPECT_GT(fallbacks, 5000);
}
