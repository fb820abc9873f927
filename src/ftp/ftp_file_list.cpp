#include "ftp/ftp_file_list.h"

#include <QRegularExpression>

#include <algorithm>

#include "platform/core/number_text.h"

namespace velmora {

QStringList ParseFtpNameList(const QString& listing) {
    QStringList names;
    for (QString line : listing.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (!line.isEmpty()) names << line;
    }
    return names;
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

QString FtpItemFileName(const QString& itemText) {
    const qsizetype p = itemText.indexOf(u']');
    if (p < 0) return itemText;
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

QStringList SortedPriorityFirst(const QStringList& items) {
    QStringList sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList result;
    for (const QString& text : sorted)
        if (IsPriorityFtpItem(text)) result << text;
    for (const QString& text : sorted)
        if (!IsPriorityFtpItem(text)) result << text;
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
