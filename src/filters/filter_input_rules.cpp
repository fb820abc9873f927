#include "filters/filter_input_rules.h"

namespace velmora {

namespace {

int MaxLength(CriteriaBox box) {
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

} // namespace

QString CutToBox(const QString& text, int maxLength) {
    return text.left(maxLength);
}

BoxRuleResult ApplyBoxRule(CriteriaBox box, const QString& text) {
    BoxRuleResult result;
    const QString held = CutToBox(text, MaxLength(box));
    qsizetype digits = 0;
    while (digits < held.size() && held.at(digits) >= u'0' && held.at(digits) <= u'9')
        ++digits;
    result.text = held.left(digits);
    if (box == CriteriaBox::Secretary && !result.text.isEmpty() && result.text.toInt() > 89) {
        result.overRange = true;
        result.text = QStringLiteral("89");
    }
    return result;
}

} // namespace velmora
