/*
 * Finds how far a number reaches at the front of a text, then works out its value directly or
 * through std::from_chars, which ignores the locale. ReadLeadingNumber does this and also reports
 * the length used. LeadingNumber skips blanks first and keeps the value alone, which
 * LeadingWholeNumber narrows to int. A text without a number gives zero, not an error.
 */
#include "platform/core/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace velmora {

namespace {

// A digit too large for the base gives -1: '9' is 9, refused in base 8.
int DigitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= '0' && u <= '9')
        d = u - '0';
    else if (u >= 'a' && u <= 'f')
        d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        d = u - 'A' + 10;
    return d < base ? d : -1;
}

// ASCII digits only, since the callers subtract '0' from the code; QChar::isDigit takes other
// scripts' digits too.
bool IsDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

NumberRead ReadLeadingNumber(QStringView s) {
    const qsizetype n = s.size();
    if (n >= 2 && s[0] == u'&') {
        const char16_t k = s[1].toUpper().unicode();
        const int base = k == 'H' ? 16 : k == 'O' ? 8 : 0;
        if (base != 0) {
            // Summed as a double, so nothing wraps to negative: "&HFFFF" gives 65535 with length
            // 6. A bare "&H" has length 0.
            double v = 0;
            qsizetype i = 2;
            for (int d; i < n && (d = DigitValue(s[i], base)) >= 0; ++i)
                v = v * base + d;
            return {v, i > 2 ? i : 0};
        }
        return {};
    }

    qsizetype i = 0;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    const qsizetype intStart = i;
    double whole = 0;
    while (i < n && IsDigit(s[i])) {
        whole = whole * 10 + (s[i].unicode() - '0');
        ++i;
    }
    const qsizetype intDigits = i - intStart;
    qsizetype fracStart = i, fracDigits = 0;
    if (i < n && s[i] == u'.') {
        fracStart = ++i;
        while (i < n && IsDigit(s[i]))
            ++i;
        fracDigits = i - fracStart;
    }
    // One digit on either side of the point is enough: "5." and ".5" are numbers, "-" and "." are
    // not.
    if (intDigits + fracDigits == 0) return {};
    qsizetype expStart = -1, end = i;
    if (i < n && (s[i] == u'E' || s[i] == u'e')) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
        // An "e" counts only with a digit after it: "2e+x" gives 2 with length 1.
        if (j < n && IsDigit(s[j])) {
            expStart = i + 1;
            while (j < n && IsDigit(s[j]))
                ++j;
            end = j;
        }
    }

    // Plain whole numbers of up to 15 digits are exact in a double.
    if (fracDigits == 0 && expStart < 0 && intDigits <= 15) return {negative ? -whole : whole, end};

    // Built without the sign, which is put back at the end, as from_chars refuses a leading plus.
    // ".5e3" becomes "0.5e3", giving 500.
    std::string text;
    text.reserve(size_t(end - intStart) + 2);
    text.append(s.sliced(intStart, intDigits).toLatin1().constData());
    if (intDigits == 0) text.push_back('0');
    if (fracDigits > 0) {
        text.push_back('.');
        text.append(s.sliced(fracStart, fracDigits).toLatin1().constData());
    }
    if (expStart >= 0) {
        text.push_back('e');
        text.append(s.sliced(expStart, end - expStart).toLatin1().constData());
    }
    double v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    (void)ptr;
    // from_chars leaves v untouched here, so the exponent's sign decides: "1e-400" gives 0,
    // "1e400" infinity.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double.
        const auto e = text.find('e');
        v = (e != std::string::npos && text[e + 1] == '-')
                ? 0.0
                : std::numeric_limits<double>::infinity();
    }
    return {negative ? -v : v, end};
}

double LeadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    return ReadLeadingNumber(text.sliced(i)).Value;
}

int LeadingWholeNumber(QStringView text) {
    const double v = LeadingNumber(text);
    if (std::isnan(v)) return 0;
    // Limits are checked before the cast, because converting a double outside int's range is
    // undefined; infinity ends here as INT_MAX.
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(std::trunc(v));
}

} // namespace velmora
