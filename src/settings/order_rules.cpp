/*
 * Mends the ForcedSort column of two tables at start-up through a SettingsView. Each function
 * opens the view, walks its rows, writes new positions one row at a time through WritePosition and
 * requeries at the end. A view that does not open counts as one failure.
 */
#include "settings/order_rules.h"

#include <QSet>

namespace velmora {

namespace {

const QString kForcedSort = QStringLiteral("ForcedSort");

bool WritePosition(SettingsView& view, const QString& position) {
    view.Edit();
    view.SetField(kForcedSort, position);
    return view.Update();
}

} // namespace

int RenumberFilterPositions(SettingsView& filters) {
    int failed = 0;
    if (!filters.Open()) return 1;
    int k = 0;
    // Going up in order keeps positions distinct: with 1001, 1003, 9999 the first row is skipped,
    // 1003 becomes 1002, and 9999 takes the 1003 just freed.
    for (filters.MoveFirst(); !filters.Eof(); filters.MoveNext(), ++k) {
        const QString position = QString::number(1001 + k);
        if (filters.Text(kForcedSort) == position) continue;
        if (!WritePosition(filters, position)) ++failed;
    }
    filters.Requery();
    return failed;
}

int PlaceUnpositionedFtpProfiles(SettingsView& profiles) {
    int failed = 0;
    if (!profiles.Open()) return 1;
    QSet<int> held;
    for (profiles.MoveFirst(); !profiles.Eof(); profiles.MoveNext())
        held.insert(profiles.Text(kForcedSort).toInt());
    for (profiles.MoveFirst(); !profiles.Eof(); profiles.MoveNext()) {
        if (profiles.Text(kForcedSort) != QLatin1String("99")) continue;
        int target = profiles.Field(QStringLiteral("NumericSort")).toInt() + 9;
        // After an exchange interrupted between its second and third step
        // the default position is taken; the one free position is the row's.
        if (held.contains(target)) {
            target = 0;
            for (int p = 10; p <= 34 && target == 0; ++p)
                if (!held.contains(p)) target = p;
        }
        if (target == 0 || !WritePosition(profiles, QString::number(target))) {
            ++failed;
            continue;
        }
        // Keeps the set in step with the table, so a later row at 99 is not given the same
        // position.
        held.remove(99);
        held.insert(target);
    }
    profiles.Requery();
    return failed;
}

} // namespace velmora
