#include "worklists/cross_reference_names.h"

#include <QVariant>

#include "settings/settings_database.h"

namespace velmora {

CrossReferenceNames::CrossReferenceNames(SettingsDatabase& database) : database_(database) {}

void CrossReferenceNames::Forget() {
    known_.clear();
}

QString CrossReferenceNames::WorkName(int workNumber) {
    return Look(workNumber).work;
}

QString CrossReferenceNames::DeptName(int deptNumber) {
    return Look(deptNumber).dept;
}

const CrossReferenceNames::Names& CrossReferenceNames::Look(int number) {
    const auto found = known_.constFind(number);
    if (found != known_.constEnd()) return *found;
    const QString text = QString::number(number);
    Names names{text, text};
    if (!prepared_ && database_.IsOpen()) {
        query_ = QSqlQuery(database_.Connection());
        query_.setForwardOnly(true);
        prepared_ = query_.prepare(QStringLiteral(
            "SELECT WorkXRef, DeptXRef FROM WorkXRef WHERE NumericSorter = ? LIMIT 1"));
    }
    if (prepared_) {
        query_.bindValue(0, text);
        if (query_.exec() && query_.next()) {
            const QVariant work = query_.value(0);
            const QVariant dept = query_.value(1);
            if (!work.isNull()) names.work = work.toString();
            if (!dept.isNull()) names.dept = dept.toString();
        }
        query_.finish();
    }
    return *known_.insert(number, names);
}

} // namespace velmora
