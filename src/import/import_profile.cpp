/*
 * Turns a row of the author profiles into the field texts a dictation name is built from.
 * ChooseImportProfile places the view, ImportProfileRow::Of reads the row unchanged, and Take
 * passes the values to the rules. Number fields go through ImportNumberText, name fields through a
 * cut at the first foreign character.
 */
#include "import/import_profile.h"

#include "platform/core/number_text.h"
#include "settings/settings_view.h"

#include <cmath>

namespace velmora {

namespace {

bool IsNameCharacter(QChar c) {
    // Plain ranges keep this to ASCII; QChar::isLetter would also let accented letters through.
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

QString OneForZero(QString number) {
    return number == QLatin1String("0") ? QStringLiteral("1") : number;
}

} // namespace

ImportProfileRow ImportProfileRow::Of(const SettingsView& view) {
    ImportProfileRow row;
    row.NumericSorter = view.Text(QStringLiteral("NumericSorter"));
    row.AuthorLastName = view.Text(QStringLiteral("AuthorLastName"));
    row.AuthorID = view.Text(QStringLiteral("AuthorID"));
    row.Department = view.Text(QStringLiteral("Department"));
    row.Worktype = view.Text(QStringLiteral("Worktype"));
    row.Subject = view.Text(QStringLiteral("Subject"));
    row.Priority = view.Text(QStringLiteral("Priority"));
    row.SystemID = view.Text(QStringLiteral("SystemID"));
    return row;
}

void ImportProfileBoxes::Take(const ImportProfileRow& row) {
    txtImportAuthorCount = row.NumericSorter;
    txtImportAuthorLastName = NormaliseImportAuthorLastName(row.AuthorLastName);
    txtImportAuthorID = NormaliseImportAuthorId(row.AuthorID);
    txtImportDepartment = NormaliseImportDepartment(row.Department);
    txtImportWorktype = NormaliseImportWorktype(row.Worktype);
    txtImportSubject = NormaliseImportSubject(row.Subject);
    txtImportSystemID = NormaliseImportSystemId(row.SystemID);
    // The box ticks the check box on exactly "Y"; a tick that changes writes
    // "Y" or "N" back into the box.
    txtImportPriority = row.Priority;
    // The tick left by the previous row decides whether the text is rewritten. A row holding "y"
    // stays "y" when the box was unticked, but becomes "N" when it was ticked.
    const bool tick = txtImportPriority == QLatin1String("Y");
    if (tick != chkImportPriority) {
        chkImportPriority = tick;
        txtImportPriority = tick ? QStringLiteral("Y") : QStringLiteral("N");
    }
}

QString ImportNumberText(QStringView text) {
    QString packed;
    packed.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n') packed += c;
    const double v = ReadLeadingNumber(packed).Value;
    if (v == 0) return QStringLiteral("0"); // also "-0"
    // The finite and size tests come before the cast, which is undefined for a double outside
    // qint64. "007" gives "7"; from 1e15 on the text has an exponent, as in "1E+15".
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15).toUpper();
}

QString NormaliseImportAuthorId(QStringView text) {
    // The zero rule runs on the finished number text, so "abc" also ends as "1" here, while a work
    // type of "abc" stays "0".
    return OneForZero(ImportNumberText(text));
}

QString NormaliseImportDepartment(QStringView text) {
    return OneForZero(ImportNumberText(text));
}

QString NormaliseImportWorktype(QStringView text) {
    return ImportNumberText(text);
}

QString NormaliseImportSystemId(QStringView text) {
    return ImportNumberText(text);
}

QString NormaliseImportAuthorLastName(QStringView text) {
    qsizetype n = 0;
    // Stops at the first other character instead of skipping it: "Smith-Jones" gives "Smith". No
    // blank survives, which matters because buildImportName separates its fields with blanks.
    while (n < text.size() && IsNameCharacter(text[n]))
        ++n;
    return text.first(n).toString();
}

QString NormaliseImportSubject(QStringView text) {
    const QString cut = NormaliseImportAuthorLastName(text);
    return cut.isEmpty() ? QStringLiteral("0") : cut;
}

bool ChooseImportProfile(SettingsView& view, const QString& linkFlag) {
    // The view may only have been pointed at the table, so the rows are read before they are
    // counted or searched.
    view.Requery();
    if (view.RecordCount() == 0) return false;
    if (linkFlag == QLatin1String("Y")) view.FindFirst(QStringLiteral("NumericSorter"), 1);
    return true;
}

} // namespace velmora
