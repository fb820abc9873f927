#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include "worklists/work_report.h"

class QTreeWidget;

namespace velmora {

class Clock;
class Dialogs;
class Shell;
class frmMain;
struct RunState;

// The " Open Report" buttons of the Available and the Completed view: the
// report of the list shown, written and opened in the desktop's program.
class WorkReports {
  public:
    // Everything handed in must outlive it. Follows both buttons from here
    // on.
    WorkReports(const QString& programFolder, const RunState& state, frmMain& window,
                Dialogs& dialogs, Shell& shell, const Clock& clock);
    ~WorkReports();
    WorkReports(const WorkReports&) = delete;
    WorkReports& operator=(const WorkReports&) = delete;

    void cmdPrintAvailableCompletedList_Click();
    // Write the report of each list; false when it could not be written.
    bool WriteAvailableReport();
    bool WriteCompletedReport();

  private:
    bool Write(ReportedList list);
    // The rows of a list in the order shown, each its cells by column.
    static QList<QStringList> RowsOf(const QTreeWidget* list);

    const QString programFolder_;
    const RunState& state_;
    frmMain& window_;
    Dialogs& dialogs_;
    Shell& shell_;
    const Clock& clock_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace velmora
