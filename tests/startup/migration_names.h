#pragma once

#include <QString>

namespace velmora::test {

// A dictation name of the old Completed folder, with file number n.
inline QString Dictation(int n, const QString& status = QStringLiteral("0")) {
    return QString::number(n) + QStringLiteral(" 0 Author-One 4711 3 7 2026 9 5 7 12 0 3 X-1 ") +
           status + QStringLiteral(" P_.wav");
}

} // namespace velmora::test
