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

bool MovePosition(SettingsView& view, const QString& from, const QString& to) {
    return view.FindFirst(kForcedSort, from) && WritePosition(view, to);
}

} // namespace

int RenumberFilterPositions(SettingsView& filters) {
    int failed = 0;
    if (!filters.Open()) return 1;
    int k = 0;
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
        held.remove(99);
        held.insert(target);
    }
    profiles.Requery();
    return failed;
}

bool ExchangeOrderPositions(SettingsView& view, const QString& a, const QString& b) {
    const QString parked = view.Table() == SettingsTable::FilterDefinitions ? QStringLiteral("9999")
                                                                            : QStringLiteral("99");
    if (!view.Open()) return false;
    const bool ok = a != b && MovePosition(view, a, parked) && MovePosition(view, b, a) &&
                    MovePosition(view, parked, b);
    view.Requery();
    return ok;
}

bool RestoreDefaultFtpOrder(SettingsView& profiles) {
    bool ok = profiles.Open();
    for (const int offset : {39, 9}) {
        for (int n = 1; n <= 25; ++n) {
            if (!profiles.FindFirst(QStringLiteral("NumericSortImage"), QString::number(n)) ||
                !WritePosition(profiles, QString::number(n + offset))) {
                ok = false;
            }
        }
    }
    profiles.Requery();
    return ok;
}

} // namespace velmora
