#include "ftp/ftp_file_list.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/core/number_text.h"

namespace velmora {

QStringList ParseFtpNameList(const QString& listing) {
    QStringList names;
    FtpNameReader reader(listing);
    for (QString name; reader.Next(name);)
        names << name;
    return names;
}

bool FtpNameReader::Next(QString& name) {
    while (position_ < listing_.size()) {
        qsizetype end = listing_.indexOf(u'\n', position_);
        if (end < 0) end = listing_.size();
        QStringView line = QStringView(listing_).mid(position_, end - position_);
        position_ = end + 1;
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty()) continue;
        name = line.toString();
        return true;
    }
    return false;
}

QString FtpSizeText(std::optional<qint64> bytes) {
    if (!bytes || *bytes <= 0) return QStringLiteral("0.00");
    // Hundredths of a megabyte, a half going to the even neighbour; counted
    // in whole numbers so that 1,225,000 bytes is exactly a half.
    qint64 hundredths = *bytes / 10000;
    const qint64 rest = *bytes % 10000;
    if (rest > 5000 || (rest == 5000 && hundredths % 2 == 1)) ++hundredths;
    const qint64 whole = hundredths / 100;
    const qint64 fraction = hundredths % 100;
    if (fraction == 0) return QString::number(whole);
    return QStringLiteral("%1.%2").arg(whole).arg(fraction, 2, 10, QLatin1Char('0'));
}

QString FtpListItemText(const QString& name, bool withSize, std::optional<qint64> bytes) {
    if (!withSize) return name;
    return u'[' + FtpSizeText(bytes) + QStringLiteral(" MB] ") + name;
}

QString FtpItemFileName(const QString& itemText, bool withSize) {
    const qsizetype p = itemText.indexOf(u']');
    if (!withSize || p < 0) return itemText;
    return itemText.mid(p + 2);
}

bool PassesFtpFileTypeFilter(const QString& filter, const QString& itemText) {
    const auto endsWithAny = [&itemText](std::initializer_list<const char*> tails) {
        for (const char* tail : tails) {
            const QString t = QString::fromLatin1(tail);
            if (itemText.right(t.size()).compare(t, Qt::CaseInsensitive) == 0) return true;
        }
        return false;
    };
    if (filter == QLatin1String("ALL FILES")) return true;
    if (filter == QLatin1String("PRIORITY FILES")) return IsPriorityFtpItem(itemText);
    if (filter == QLatin1String("WAV FILES")) return endsWithAny({"wav", "eW2"});
    if (filter == QLatin1String("MP3 FILES")) return endsWithAny({"mp3"});
    if (filter == QLatin1String("WMA FILES")) return endsWithAny({"wma"});
    if (filter == QLatin1String("DSS FILES")) return endsWithAny({"dss", "ds2"});
    if (filter == QLatin1String("DOCUMENT FILES"))
        return endsWithAny({".doc", "docx", ".txt", ".wpd", ".rtf", ".pdf"});
    return false;
}

bool IsPriorityFtpItem(const QString& itemText) {
    return itemText.contains(QLatin1String(" P_"), Qt::CaseSensitive);
}

namespace {

// The text folded as a comparison without regard to case folds it, code
// point by code point, so that comparing keys orders as that comparison does.
QString FoldedKey(const QString& text) {
    QString key;
    key.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text.at(i).unicode();
        // ASCII folds to itself but for the capitals: no table needed.
        if (u < 0x80) {
            key += QChar(char16_t(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            u = QChar::surrogateToUcs4(char16_t(u), text.at(++i).unicode());
        const char32_t folded = QChar::toCaseFolded(u);
        if (QChar::requiresSurrogates(folded)) {
            key += QChar(QChar::highSurrogate(folded));
            key += QChar(QChar::lowSurrogate(folded));
        } else {
            key += QChar(char16_t(folded));
        }
    }
    return key;
}

} // namespace

QStringList SortedPriorityFirst(const QStringList& items) {
    PriorityFirstSort sort(items.size());
    for (const QString& text : items)
        sort.Add(text);
    while (!sort.Step()) {
    }
    return sort.Sorted();
}

bool InPriorityFirstOrder(const QString& before, const QString& after) {
    const bool first = IsPriorityFtpItem(before);
    if (first != IsPriorityFtpItem(after)) return first;
    return before.compare(after, Qt::CaseInsensitive) <= 0;
}

bool IsSortedPriorityFirst(const QStringList& items) {
    for (qsizetype i = 1; i < items.size(); ++i)
        if (!InPriorityFirstOrder(items.at(i - 1), items.at(i))) return false;
    return true;
}

void PriorityFirstSort::Reserve(qsizetype rows) {
    rows_.reserve(size_t(rows));
}

void PriorityFirstSort::Add(const QString& text) {
    // Each text is folded once, not at every comparison.
    rows_.push_back({IsPriorityFtpItem(text), FoldedKey(text), text});
}

bool PriorityFirstSort::Step() {
    const auto before = [](const Row& a, const Row& b) {
        if (a.priority != b.priority) return a.priority;
        return a.key < b.key;
    };
    const qsizetype n = qsizetype(rows_.size());
    if (!runsSorted_) {
        // First each run of rows on its own, one run a step.
        const auto from = rows_.begin() + position_;
        position_ = qMin(n, position_ + run_);
        std::stable_sort(from, rows_.begin() + position_, before);
        if (position_ < n) return false;
        runsSorted_ = true;
        position_ = 0;
    }
    if (run_ >= n) return true;
    // Then two neighbouring runs merged a step; the earlier run's row goes
    // first among equals, so the order stays stable. The rows are written
    // one after the other: fresh memory is taken up a step at a time.
    if (position_ == 0) {
        merged_.clear();
        merged_.reserve(rows_.size());
    }
    const auto move = [](auto it) { return std::make_move_iterator(it); };
    const qsizetype middle = qMin(n, position_ + run_);
    const qsizetype end = qMin(n, position_ + 2 * run_);
    std::merge(move(rows_.begin() + position_), move(rows_.begin() + middle),
               move(rows_.begin() + middle), move(rows_.begin() + end), std::back_inserter(merged_),
               before);
    position_ = end;
    if (position_ < n) return false;
    rows_.swap(merged_);
    run_ *= 2;
    position_ = 0;
    return run_ >= n;
}

QStringList PriorityFirstSort::Sorted() const {
    QStringList result;
    result.reserve(qsizetype(rows_.size()));
    for (const Row& row : rows_)
        result << row.text;
    return result;
}

QString SumFtpListMegabytes(const QStringList& items) {
    double total = 0;
    for (const QString& text : items) {
        const qsizetype p = text.indexOf(u']');
        if (p < 0) continue;
        // A "]" as second or third character leaves no room for a number
        // before " MB": the row cannot be read and the total is not shown.
        if (p < 3) return QString();
        QString number = text.mid(1, p - 3);
        number.remove(u' ');
        total += LeadingNumber(number);
    }
    if (total == 0) return QString();
    // At most 15 significant digits, no zeros at the end of the fraction.
    QString text = QString::number(total, 'g', 15);
    if (text.contains(u'e')) text = QString::number(total, 'f', 2);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    if (text.size() >= 2 && text.at(text.size() - 2) == u'.') text += u'0';
    return QStringLiteral("  [") + text + QStringLiteral(" MB]");
}

QString RewordFtpStatus(const QString& text) {
    static const std::pair<const char*, const char*> kRules[] = {
        {" Socket address not available", " CHECK SETTINGS: socket address not available"},
        {" Cannot find PASV port", " FTP CONNECTION TIMED-OUT: can not find PASV port"},
        {" Cannot reach network", " CHECK SETTINGS: can not reach network"},
    };
    QString result = text;
    for (const auto& [phrase, replacement] : kRules)
        if (result.startsWith(QLatin1String(phrase), Qt::CaseSensitive))
            result = QString::fromLatin1(replacement);
    return result;
}

namespace {

QString Grouped(qint64 bytes) {
    QString digits = QString::number(bytes);
    if (digits.size() < 4 || digits.size() > 18 || bytes < 0) return digits;
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return digits;
}

// The number-to-text conversion's blank before a number that is not
// negative.
QString WithSignPlace(qint64 value) {
    return value < 0 ? QString::number(value) : u' ' + QString::number(value);
}

} // namespace

QString FtpByteCountText(qint64 bytes, qint64 length, qint64& percent) {
    if (length <= 0) return WithSignPlace(bytes) + QStringLiteral(" bytes");
    // Both roundings take a half to the even number.
    const auto evenRound = [](qint64 numerator, qint64 denominator) {
        qint64 q = numerator / denominator;
        const qint64 r = numerator % denominator;
        if (2 * r > denominator || (2 * r == denominator && q % 2 == 1)) ++q;
        return q;
    };
    const qint64 hundredth = evenRound(length, 100);
    if (hundredth != 0) percent = bytes / hundredth;
    return Grouped(bytes) + QStringLiteral(" bytes ") + WithSignPlace(percent) + u'%';
}

} // namespace velmora
