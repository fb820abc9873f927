#pragma once

#include <QString>
#include <QStringView>

namespace velmora {

class SettingsView;

// A row of ImportAuthors as the table holds it.
struct ImportProfileRow {
    QString NumericSorter;
    QString AuthorLastName;
    QString AuthorID;
    QString Department;
    QString Worktype;
    QString Subject;
    QString Priority;
    QString SystemID;

    // The current row of a view on ImportAuthors.
    static ImportProfileRow Of(const SettingsView& view);
};

// The panel's boxes bound to the current profile, as their change rules
// leave them, and the Priority check box coupled with txtImportPriority.
struct ImportProfileBoxes {
    QString txtImportAuthorCount;
    QString txtImportAuthorLastName;
    QString txtImportAuthorID;
    QString txtImportDepartment;
    QString txtImportWorktype;
    QString txtImportSubject;
    QString txtImportPriority;
    QString txtImportSystemID;
    bool chkImportPriority = false;

    // The boxes take a row's values, each running its rule; the priority box
    // also depends on the tick the previous row left.
    void Take(const ImportProfileRow& row);
    // Only the exact text "Y" makes an import a priority dictation.
    bool IsPriority() const { return txtImportPriority == QLatin1String("Y"); }
};

// The number a text starts with, in decimal, the blanks, tabs and line feeds
// anywhere in it skipped: "4 5" gives "45", "&H1F" "31", "abc" "0".
QString ImportNumberText(QStringView text);

// The change rules of the bound boxes.
QString NormaliseImportAuthorId(QStringView text);   // "0" becomes "1"
QString NormaliseImportDepartment(QStringView text); // "0" becomes "1"
QString NormaliseImportWorktype(QStringView text);
QString NormaliseImportSystemId(QStringView text);
// Cut before the first character that is not A-Z, a-z or 0-9.
QString NormaliseImportAuthorLastName(QStringView text);
// Cut as the name; an empty result becomes "0".
QString NormaliseImportSubject(QStringView text);

// Stands a re-read view on ImportAuthors on profile 1: with the link flag
// "Y" on the row numbered 1 (the first row when none is), otherwise on the
// table's first row. False when the table has no row.
bool ChooseImportProfile(SettingsView& view, const QString& linkFlag);

} // namespace velmora
