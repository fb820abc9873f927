#pragma once

#include <QStringView>

namespace velmora {

struct NumberRead {
    double Value = 0;
    qsizetype Length = 0; // characters that make up the number; 0: none
};

// The number a text begins with: sign, digits, fraction and exponent, or
// "&H"/"&O" with hexadecimal or octal digits. Reading stops at the first
// character that does not fit. This is the program's one number reader;
// every number held as text is read through it.
NumberRead ReadLeadingNumber(QStringView text);

// The same after leading blanks and tabs, as numbers held in settings and
// exchange files are read: " 2.5x" gives 2.5, a text without a number 0.
double LeadingNumber(QStringView text);

// LeadingNumber without its fraction, kept within int: "5.9" gives 5.
int LeadingWholeNumber(QStringView text);

} // namespace velmora
