#pragma once

#include <QStringListModel>

namespace velmora {

// The names of the work filters in their order: one list behind the
// settings dialog's filter combo and the Available and Completed views'
// filter combos, so the three can never disagree on a position.
class FilterNameList : public QStringListModel {
    Q_OBJECT
  public:
    explicit FilterNameList(QObject* parent = nullptr) : QStringListModel(parent) {}

    // Every name again; each combo is then on the first name.
    void Refill(const QStringList& names);
    void Append(const QString& name);
    // False when there is no such position.
    bool Remove(int position);
    QStringList Names() const { return stringList(); }
};

} // namespace velmora
