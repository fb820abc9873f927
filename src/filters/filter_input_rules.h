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

// The most characters a numeric box holds.
int MaxBoxLength(CriteriaBox box);

// The lengths of the free-text boxes (author, transcriptionist) and dates.
QString CutToBox(const QString& text, int maxLength);

// What the edit field of the Worktype or Department combo keeps of a text
// typed into it: an empty text or a number from 0 to 99 in at most two
// digits. A text whose leading number (blanks skipped, "D" read as the
// exponent's "E") is above 99, or that reads as no number that fits, is
// emptied; a longer text is cut to two characters; "0" followed by
// anything is "0".
QString CrossReferenceComboText(const QString& typed);

// The criterion the Worktype or Department combo's position stands for:
// position 0 is no criterion, position k + 1 is number k.
QString CriterionForPosition(int position);
// The position that shows a criterion: 0 when it is empty, else its number
// plus 1; -1 when the text is no number from 0 to 99.
int PositionForCriterion(const QString& criterion);

inline constexpr int kNameBoxLength = 14;
inline constexpr int kDateBoxLength = 10;

} // namespace velmora
