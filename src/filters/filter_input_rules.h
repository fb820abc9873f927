#pragma once

#include <QString>

namespace velmora {

struct WorkFilterCriteria;

// The numeric boxes of the criteria, each with its own length and rule.
enum class CriteriaBox { AuthorID, SystemID, Length, Subject, Work, Department, Secretary };

struct BoxRuleResult {
    QString text;
    bool overRange = false; // the Exc/Asg bound was passed: tell the user once
};

// What a numeric box keeps of a text written into it: cut to the box's
// length, then cut at the first character that is not "0" to "9"; the
// Exc/Asg box holds at most 89.
BoxRuleResult ApplyBoxRule(CriteriaBox box, const QString& text);

// The lengths of the free-text boxes (author, transcriptionist) and dates.
QString CutToBox(const QString& text, int maxLength);

inline constexpr int kNameBoxLength = 14;
inline constexpr int kDateBoxLength = 10;

} // namespace velmora
