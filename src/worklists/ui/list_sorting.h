#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>

class QPushButton;
class QTreeWidget;
class QWidget;

namespace velmora {

class GeneralSettings;
class SettingsDatabase;
struct RunState;

// Which work list a sort belongs to.
enum class SortedList { Available, Completed };

// The column clicks and the Default Sort button of one work list, and the
// sort memory they keep in the run state and the settings row.
class ListSorting {
  public:
    struct Hooks {
        // Runs first on every column click (the Available list restarts the
        // new-work announcement's countdown).
        std::function<void()> beforeColumnClick;
        // Says that the sort could not be stored; it still holds for the run.
        std::function<void(const QString&)> tellNotStored;
        // Gives the focus to the window's focus box.
        std::function<void()> focusBox;
    };

    // Connects itself to the list's headings and the button; everything
    // handed in must outlive it.
    ListSorting(SortedList which, QTreeWidget* list, QPushButton* defaultSort, RunState& state,
                GeneralSettings& settings, SettingsDatabase& database, Hooks hooks);
    ~ListSorting();
    ListSorting(const ListSorting&) = delete;
    ListSorting& operator=(const ListSorting&) = delete;

    // A click on the heading at the position (from 0): the order flips,
    // "Dict Date" sorts by the hidden date-and-time key, and the sort is
    // remembered.
    void ColumnClick(int position);
    // Back to the built-in order, remembered as such.
    void DefaultSortClick();

    // The hidden keys of the list: date and time, and priority.
    int DateTimeKeyColumn() const;
    int PriorityKeyColumn() const;

    static QString NotStoredText() {
        return QStringLiteral("The list's sort could not be saved; it holds until Velmora ends.");
    }

  private:
    bool StoreMemory();

    SortedList which_;
    QTreeWidget* list_;
    RunState& state_;
    GeneralSettings& settings_;
    SettingsDatabase& database_;
    Hooks hooks_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
