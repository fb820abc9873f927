/*
 * Reads a dictation file name by position into a record: sixteen fields before the first "_", then
 * either a "." or a completion block of eight texts ended by a ".". The blanks are counted first,
 * because the later reads rely on that count. One left-to-right pass then cuts the fields, tests
 * them and formats dates and times, and the first failed check ends it. A parsed record goes into
 * the run state; any other outcome goes to the fallback rename. Between calls only a per-thread
 * cache of date and time texts is kept.
 */
#include "intake/demographic_name.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "intake/fallback_rename.h"
#include "platform/core/clock.h"
#include "platform/core/number_text.h"
#include "settings/run_state.h"

namespace velmora {

namespace {

// Counted in UTF-16 units, not in encoded bytes as the file system's own limit is.
constexpr qsizetype kMaxNameLength = 255;
constexpr qsizetype kMinNameLength = 3;
constexpr int kBlanksBefore = 15;
constexpr int kBlanksInBlock = 7;

double Value(QStringView s) {
    return ReadLeadingNumber(s).Value;
}

// A half goes to the even neighbour: 2.5 gives 2.0 * round(1.25) = 2, and 3.5 gives 2.0 *
// round(1.75) = 4.
double RoundHalfEven(double v) {
    if (std::fabs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
    return std::round(v);
}

// Rounds to a whole number of the member's range; false when it lies outside.
template <typename T> bool ToWhole(double v, T& out) {
    const double r = RoundHalfEven(v);
    // The test is written as a negated "inside", so a NaN fails it too. It must come before the
    // cast, which is undefined for a value the type cannot hold.
    if (!(r >= double(std::numeric_limits<T>::min()) && r <= double(std::numeric_limits<T>::max())))
        return false;
    out = T(r);
    return true;
}

bool InRange(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

// A month or day of one character gets a leading "0"; an hour, minute or
// second shorter than two characters too (an empty one becomes "0").
QStringView PadDate(QStringView s, QChar* buf) {
    // The result points either into the name or into buf, so buf must hold two characters and
    // outlive the view. An empty text stays empty here, unlike in PadTime.
    if (s.size() != 1) return s;
    buf[0] = u'0';
    buf[1] = s[0];
    return QStringView(buf, 2);
}

QStringView PadTime(QStringView s, QChar* buf) {
    if (s.size() >= 2) return s;
    buf[0] = u'0';
    if (s.isEmpty()) return QStringView(buf, 1);
    buf[1] = s[0];
    return QStringView(buf, 2);
}

// A null separator joins the parts with nothing between them. The exact length is worked out
// first, so the text is allocated once and then filled completely.
QString Joined(std::initializer_list<QStringView> parts, QChar separator) {
    const bool separated = separator != QChar();
    qsizetype size = separated ? qsizetype(parts.size()) - 1 : 0;
    for (QStringView p : parts)
        size += p.size();
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    bool first = true;
    for (QStringView p : parts) {
        if (!first && separated) *d++ = separator;
        std::copy(p.begin(), p.end(), d);
        d += p.size();
        first = false;
    }
    return out;
}

// Today's date and the time as month, day, year and hour, minute, second
// without leading zeros, blank-separated. A list build parses many names
// within the same second, so the last texts are kept and shared.
struct NowTexts {
    QDateTime Now;
    QString Date;
    QString Time;
};

// The reference is to this thread's cache, and a later call with another time changes the texts
// behind it: copy them before calling again.
const NowTexts& TextsOf(const QDateTime& now) {
    thread_local NowTexts cache;
    // QDateTime's == compares instants, and one instant can have different dates and hours in two
    // zones. The time spec and offset must therefore match as well. An empty Date marks a cache
    // not yet filled.
    const bool same =
        !cache.Date.isEmpty() && cache.Now == now && cache.Now.timeSpec() == now.timeSpec() &&
        (now.timeSpec() == Qt::LocalTime || cache.Now.offsetFromUtc() == now.offsetFromUtc());
    if (!same) {
        const QDate today = now.date();
        const QTime time = now.time();
        cache.Now = now;
        cache.Date =
            QStringLiteral("%1 %2 %3").arg(today.month()).arg(today.day()).arg(today.year());
        cache.Time =
            QStringLiteral("%1 %2 %3").arg(time.hour()).arg(time.minute()).arg(time.second());
    }
    return cache;
}

QString DisplayDate(QStringView month, QStringView day, QStringView year, const QString& order) {
    if (order == QLatin1String("MMDDYY")) return Joined({month, day, year}, u'/');
    return Joined({day, month, year}, u'/');
}

// Walks the fields of a name: each one ends at a given mark.
class FieldReader {
  public:
    explicit FieldReader(QStringView name) : name_(name) {}
    // The text up to the next `end`; false when there is none.
    bool Next(QChar end, QStringView& field) {
        // Fields are short: a plain scan beats a general search here.
        qsizetype e = pos_;
        while (e < name_.size() && name_[e] != end)
            ++e;
        // On failure neither the field nor the position changes. Two marks in a row are no
        // failure: they give an empty field.
        if (e == name_.size()) return false;
        field = name_.sliced(pos_, e - pos_);
        pos_ = e + 1;
        return true;
    }
    bool NextIs(QChar c) const { return pos_ < name_.size() && name_[pos_] == c; }

  private:
    // A view only: the name's text must outlive the reader and every field taken from it.
    QStringView name_;
    qsizetype pos_ = 0;
};

// Fills f while it reads, so after a failure f is half filled and the caller must discard it.
// Fault stands for a name of unusable length, a number its member cannot hold or a missing end
// mark; TestFailed for a wrong blank count or a value that is not allowed.
ParseOutcome ParseInto(QStringView name, const QString& dateOrder,
                       const QString& transcriptionistName, const QDateTime& now,
                       DemographicFields& f) {
    if (name.size() > kMaxNameLength || name.size() < kMinNameLength) return ParseOutcome::Fault;

    int before = 0, after = 0;
    bool pastUnderscore = false;
    for (QChar c : name) {
        if (c == u'_')
            pastUnderscore = true;
        else if (c == u' ')
            ++(pastUnderscore ? after : before);
    }
    // Blanks after the first "_" count apart: none when there is no completion block, seven
    // between the block's eight texts.
    if (before != kBlanksBefore || (after != 0 && after != kBlanksInBlock))
        return ParseOutcome::TestFailed;

    FieldReader r(name);
    QStringView fld[16];
    // Fifteen blanks come before the first "_", so fields 1 to 15 are there.
    auto read = [&](int i) { r.Next(u' ', fld[i]); };

    read(0);
    const double fileNumber = Value(fld[0]);
    // A zero counts only when the text itself starts with "0"; otherwise the field held no usable
    // number. The text is stored, not the number, so leading zeros survive.
    if (fileNumber > 99999999 || (fileNumber == 0 && !fld[0].startsWith(u'0')))
        return ParseOutcome::TestFailed;
    f.FileNumber = fld[0].toString();
    // Passed over without a test: KeptDictationName puts a copy's number here, and it must not
    // change the record.
    read(1);
    read(2);
    f.AuthorName = fld[2].toString();
    read(3);
    // Rounded and fitted to the member first, then tested: a value too big for the type faults,
    // one that fits but exceeds 999999 only fails the test.
    if (!ToWhole(Value(fld[3]), f.AuthorPin)) return ParseOutcome::Fault;
    if (!InRange(f.AuthorPin, 0, 999999)) return ParseOutcome::TestFailed;
    read(4);
    if (!InRange(Value(fld[4]), 1, 12)) return ParseOutcome::TestFailed;
    read(5);
    if (!InRange(Value(fld[5]), 1, 31)) return ParseOutcome::TestFailed;
    read(6);
    if (!InRange(Value(fld[6]), 1995, 2100)) return ParseOutcome::TestFailed;

    // The padded views point into these buffers and are used again for DictDateTimeKey, so the
    // buffers must last that long.
    QChar monthBuf[2], dayBuf[2];
    const QStringView month = PadDate(fld[4], monthBuf);
    const QStringView day = PadDate(fld[5], dayBuf);
    const QStringView year = fld[6];
    f.DictDate = DisplayDate(month, day, year, dateOrder);
    {
        QVarLengthArray<QChar, 64> key;
        key.append(year.data(), year.size());
        key.append(month.data(), month.size());
        key.append(day.data(), day.size());
        const QStringView keyText(key.constData(), key.size());
        // Padding makes 2024, 3, 7 read as 20240307. The whole text must be a number: a day of
        // "7x" can pass the range test by its leading 7, but here it faults.
        const NumberRead k = ReadLeadingNumber(keyText);
        if (k.Length == 0 || k.Length != keyText.size() || !ToWhole(k.Value, f.DictDateKey))
            return ParseOutcome::Fault;
    }

    read(7);
    if (Value(fld[7]) > 24) return ParseOutcome::TestFailed;
    read(8);
    if (Value(fld[8]) > 59) return ParseOutcome::TestFailed;
    read(9);
    if (Value(fld[9]) > 59) return ParseOutcome::TestFailed;
    QChar hourBuf[2], minuteBuf[2], secondBuf[2];
    const QStringView hour = PadTime(fld[7], hourBuf);
    const QStringView minute = PadTime(fld[8], minuteBuf);
    const QStringView second = PadTime(fld[9], secondBuf);
    f.DictTime = Joined({hour, minute, second}, u':');

    read(10);
    if (!ToWhole(Value(fld[10]), f.DeptNumber)) return ParseOutcome::Fault;
    if (!InRange(f.DeptNumber, 1, 99)) return ParseOutcome::TestFailed;
    read(11);
    if (!ToWhole(Value(fld[11]), f.ExcAsg)) return ParseOutcome::Fault;
    if (f.ExcAsg > 89) return ParseOutcome::TestFailed;
    read(12);
    if (!ToWhole(Value(fld[12]), f.WorkNumber)) return ParseOutcome::Fault;
    if (f.WorkNumber > 99) return ParseOutcome::TestFailed;
    read(13);
    if (fld[13].size() > 15) return ParseOutcome::TestFailed;
    f.Reference = fld[13].toString();
    read(14);
    f.Status = fld[14].toString();
    // A name with fifteen blanks but no "_" passes the blank count and is stopped here.
    if (!r.Next(u'_', fld[15])) return ParseOutcome::Fault;
    if (fld[15] == u"0")
        f.Priority = QStringLiteral("0");
    else if (fld[15] == u"P")
        f.Priority = QStringLiteral("P");
    else
        return ParseOutcome::TestFailed;

    // No separator: 2024, 3, 7 at 7, 5, 9 gives 20240307070509.
    f.DictDateTimeKey = Joined({year, month, day, hour, minute, second}, QChar());
    f.TranId = QStringLiteral("989");

    // A "." right after the "_" means no completion block, so the caller's name and the current
    // time fill in.
    if (r.NextIs(u'.')) {
        const NowTexts& texts = TextsOf(now);
        f.Transcriptionist = transcriptionistName;
        f.TranDate = texts.Date;
        f.TranTime = texts.Time;
        return ParseOutcome::Ok;
    }

    QStringView block[8];
    // A name with neither a "." after the "_" nor any blank later on faults in the first round.
    for (int i = 0; i < 7; ++i) {
        if (!r.Next(u' ', block[i])) return ParseOutcome::Fault;
    }
    if (!r.Next(u'.', block[7])) return ParseOutcome::Fault;
    if (!InRange(Value(block[1]), 901, 989)) return ParseOutcome::TestFailed;
    if (!InRange(Value(block[2]), 1, 12) || !InRange(Value(block[3]), 1, 31) ||
        !InRange(Value(block[4]), 1995, 2100))
        return ParseOutcome::TestFailed;
    if (Value(block[5]) > 24 || Value(block[6]) > 59 || Value(block[7]) > 59)
        return ParseOutcome::TestFailed;
    f.Transcriptionist = block[0].toString();
    // Five pairs, one for each padded text. All the views are alive until Joined copies them, so a
    // shared pair would show the last value in each place.
    QChar b[10];
    f.TranDate = DisplayDate(PadDate(block[2], b), PadDate(block[3], b + 2), block[4], dateOrder);
    f.TranTime = Joined(
        {PadTime(block[5], b + 4), PadTime(block[6], b + 6), PadTime(block[7], b + 8)}, u':');
    return ParseOutcome::Ok;
}

} // namespace

DemographicParse ParseDemographicName(QStringView fileName, const QString& dateOrder,
                                      const QString& transcriptionistName, const QDateTime& now) {
    DemographicParse result;
    result.Outcome = ParseInto(fileName, dateOrder, transcriptionistName, now, result.Fields);
    // Clears what was read before the failure, so no partial record gets out.
    if (result.Outcome != ParseOutcome::Ok) result.Fields = DemographicFields();
    return result;
}

DemographicParseStatus ParseDemographicFileName(RunState& state, const Clock& clock,
                                                const QString& folder, const QString& fileName,
                                                const FolderWork* work) {
    DemographicParse parse =
        ParseDemographicName(fileName, state.DateOrder, state.TranscriptionistName, clock.Now());
    if (parse.Outcome == ParseOutcome::Ok) {
        state.DemographicFields = std::move(parse.Fields);
        return DemographicParseStatus::Conforming;
    }
    // The two modes differ only when the file is not renamed: Fault is then reported as Fault,
    // Test as KeptName. The fallback writes state.DemographicFields itself.
    return DemographicFallbackRename(
        state, clock, folder, fileName,
        parse.Outcome == ParseOutcome::Fault ? FallbackMode::Fault : FallbackMode::Test, work);
}

} // namespace velmora
