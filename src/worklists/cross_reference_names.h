#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>

namespace velmora {

class SettingsDatabase;

// The work-type and department names of WorkXRef, looked up by number with
// a bound query. A name is kept only until Forget(): the list builds forget
// whenever they let the interface run, which is the only time a name can
// change, so every name they show is the table's at that moment.
class CrossReferenceNames {
  public:
    explicit CrossReferenceNames(SettingsDatabase& database);

    // WorkName and DeptName: the name of the number's row; the number as
    // text when there is no row or the name is null; an empty name stays
    // empty.
    QString WorkName(int workNumber);
    QString DeptName(int deptNumber);
    void Forget();

  private:
    struct Names {
        QString work;
        QString dept;
    };
    const Names& Look(int number);

    SettingsDatabase& database_;
    QSqlQuery query_;
    bool prepared_ = false;
    QHash<int, Names> known_;
};

} // namespace velmora
