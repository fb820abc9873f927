/*
 * Turns the parsed fields of a dictation name into the widths, texts and tool tips of the status
 * bar, without touching a window. The author and date helpers run first, because the length of the
 * displayed author decides between the short and the full layout. The two lookup functions come
 * from the caller and are reached only on the full path.
 */
#include "player/status_bar_layout.h"

namespace velmora {

QString AuthorDisplayNameOf(const DemographicFields& fields) {
    // Works on a copy, since replace changes the string in place and the fields are const.
    QString name = fields.AuthorName;
    return name.replace(u'-', u' ');
}

QString ShortDictDate(const QString& dictDate) {
    // The qMax matters for texts under four characters: left() with a negative count returns the
    // whole string, so "13" would become "1313" instead of staying "13".
    return dictDate.left(qMax<qsizetype>(0, dictDate.size() - 4)) + dictDate.right(2);
}

StatusBarLayout DictationStatusBar(const DemographicFields& f, const QString& subjectHeading,
                                   const std::function<QString(int)>& deptName,
                                   const std::function<QString(int)>& workName) {
    StatusBarLayout layout;
    const QString author = AuthorDisplayNameOf(f);
    const QString shortDate = ShortDictDate(f.DictDate);
    // Leaves with full still false and panels[2] to panels[6] empty, which tells the caller not to
    // write them.
    if (author.size() > kFullLayoutAuthorLength) {
        layout.panels[0] = StatusBarPanel{8150, QStringLiteral("File: ") + author, std::nullopt};
        layout.panels[1] = StatusBarPanel{990, shortDate, std::nullopt};
        return layout;
    }
    layout.full = true;
    const bool priority = f.Priority == QLatin1String("P");
    layout.panels[0] = StatusBarPanel{1300, QStringLiteral("File: ") + f.FileNumber, std::nullopt};
    layout.panels[1] =
        StatusBarPanel{500, priority ? QStringLiteral("Pri") : QString(),
                       priority ? QStringLiteral("Priority: Yes") : QStringLiteral("Priority: No")};
    layout.panels[2] = StatusBarPanel{1800, author,
                                      QStringLiteral("Author: ") + author +
                                          QStringLiteral("  PIN: ") + QString::number(f.AuthorPin)};
    layout.panels[3] =
        StatusBarPanel{900, QStringLiteral("Dept: ") + deptName(f.DeptNumber), std::nullopt};
    layout.panels[4] =
        StatusBarPanel{700, QStringLiteral("WT: ") + workName(f.WorkNumber), std::nullopt};
    layout.panels[5] =
        StatusBarPanel{2950, subjectHeading + QStringLiteral(": ") + f.Reference, std::nullopt};
    layout.panels[6] = StatusBarPanel{990, shortDate,
                                      QStringLiteral("Dict On: ") + f.DictDate +
                                          QStringLiteral("  At: ") + f.DictTime};
    return layout;
}

} // namespace velmora
