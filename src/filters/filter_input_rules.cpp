/*
 * Decides what text the numeric criteria boxes and the two combos may keep, as plain functions
 * that share no state. ApplyBoxRule cuts to the length MaxBoxLength gives, then to the leading
 * digits. CriterionForPosition and PositionForCriterion undo each other for numbers 0 to 99,
 * shifted by one because position 0 means no criterion.
 */
#include "filters/filter_input_rules.h"

#include "platform/core/number_text.h"

namespace velmora {

namespace {

// ASCII digits only; QChar::isDigit would let through digits of other scripts too.
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

int MaxBoxLength(CriteriaBox box) {
    switch (box) {
    case CriteriaBox::AuthorID:
        return 6;
    case CriteriaBox::SystemID:
        return 8;
    case CriteriaBox::Subject:
        return 14;
    case CriteriaBox::Length:
    case CriteriaBox::Work:
    case CriteriaBox::Department:
    case CriteriaBox::Secretary:
        return 2;
    }
    return 0;
}

QString CutToBox(const QString& text, int maxLength) {
    return text.left(maxLength);
}

BoxRuleResult ApplyBoxRule(CriteriaBox box, const QString& text) {
    BoxRuleResult result;
    const QString held = CutToBox(text, MaxBoxLength(box));
    qsizetype digits = 0;
    while (digits < held.size() && IsDigit(held.at(digits)))
        ++digits;
    result.text = held.left(digits);
    // "95" becomes "89" with overRange set, while "89" passes unmarked. The two-character cut
    // keeps toInt far from overflow.
    if (box == CriteriaBox::Secretary && !result.text.isEmpty() && result.text.toInt() > 89) {
        result.overRange = true;
        result.text = QStringLiteral("89");
    }
    return result;
}

QString CrossReferenceComboText(const QString& typed) {
    QString plain;
    for (const QChar c : typed) {
        if (c == u' ' || c == u'\t' || c == u'\n') continue;
        plain += c == u'D' || c == u'd' ? QChar(u'E') : c;
    }
    const double value = LeadingNumber(plain);
    // Written as a negation so that a NaN, which fails every comparison, is emptied too.
    if (!(value <= 99)) return QString(); // also a number too large to read
    if (typed.isEmpty()) return typed;
    const QString text = typed.left(2);
    // "05" and "0x" both end as "0", before the digit check below could empty the second.
    if (text.size() == 2 && text.at(0) == u'0') return QStringLiteral("0");
    for (const QChar c : text)
        if (!IsDigit(c)) return QString();
    return text;
}

QString CriterionForPosition(int position) {
    return position <= 0 ? QString() : QString::number(position - 1);
}

int PositionForCriterion(const QString& criterion) {
    if (criterion.isEmpty()) return 0;
    bool ok = false;
    const int number = criterion.toInt(&ok);
    if (!ok || number < 0 || number > 99) return -1;
    return number + 1;
}

} // namespace velmora
