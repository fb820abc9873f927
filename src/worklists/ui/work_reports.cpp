/*
 * Writes a report of the Available or Completed list as its widget holds it, and opens the result
 * through the desktop. A button press picks the list by the view that is visible, stops with a
 * message when it has no rows, and opens the file only after the write succeeded. The two public
 * write methods go straight to the same writing step, so they neither check for rows nor tell the
 * user anything. Rows and filter name come from the window, totals and product texts from the run
 * state.
 */
#include "worklists/ui/work_reports.h"

#include <QComboBox>
#include <QFrame>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/shell.h"
#include "platform/ui/window_topmost.h"
#include "settings/run_state.h"
#include "shell/main_window.h"

namespace velmora {

WorkReports::WorkReports(const QString& programFolder, const RunState& state, frmMain& window,
                         Dialogs& dialogs, Shell& shell, const Clock& clock)
    : programFolder_(programFolder), state_(state), window_(window), dialogs_(dialogs),
      shell_(shell), clock_(clock) {
    // The connections have the window as context but capture this object, so they are kept and cut
    // in the destructor; otherwise a later click would run on a destroyed object.
    for (QPushButton* button : window.cmdPrintAvailableCompletedList)
        connections_ << QObject::connect(button, &QPushButton::clicked, &window,
                                         [this] { cmdPrintAvailableCompletedList_Click(); });
}

WorkReports::~WorkReports() {
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
}

void WorkReports::cmdPrintAvailableCompletedList_Click() {
    window_.FocusBox();
    const ReportedList list =
        window_.frameCompleted->isVisible() ? ReportedList::Completed : ReportedList::Available;
    const bool available = list == ReportedList::Available;
    const QTreeWidget* rows = available ? window_.listViewInQueue : window_.listViewCompleted;
    const QString word = available ? QStringLiteral("AVAILABLE") : QStringLiteral("COMPLETED");
    const QString title =
        state_.ProductTitle + QStringLiteral(" - ") + word + QStringLiteral(" Work Report");
    if (rows->topLevelItemCount() == 0) {
        dialogs_.Tell(title, QStringLiteral("There are no files in the ") + word +
                                 QStringLiteral(" Work list"));
        return;
    }
    if (!Write(list)) {
        // Opening would show an earlier report as if it were this one.
        dialogs_.Tell(title, QStringLiteral("The report ") +
                                 WorkReportPath(programFolder_, list, state_.ReportFileExtension) +
                                 QStringLiteral(" could not be written."));
        return;
    }
    // A topmost window could cover the program that shows the report. Nothing here makes it
    // topmost again.
    SetWindowTopmost(&window_, false);
    OpenOrTell(shell_, dialogs_, title, DesktopItem::File,
               WorkReportPath(programFolder_, list, state_.ReportFileExtension));
}

bool WorkReports::WriteAvailableReport() {
    return Write(ReportedList::Available);
}

bool WorkReports::WriteCompletedReport() {
    return Write(ReportedList::Completed);
}

bool WorkReports::Write(ReportedList list) {
    const RunState& s = state_;
    const bool available = list == ReportedList::Available;
    // One clock reading gives both date and time, so a report written around midnight cannot pair
    // the old date with the new time.
    const QDateTime now = clock_.Now();
    WorkReportContent content;
    content.ProductTitle = s.ProductTitle;
    content.FilterName =
        (available ? window_.comboFilterChoice : window_.comboFilterChoiceCompleted)->currentText();
    content.CreatedOn = now.date();
    content.CreatedAt = ReportTimeText(now.time(), QLocale::system());
    content.DateOrder = s.DateOrder;
    content.Rows = RowsOf(available ? window_.listViewInQueue : window_.listViewCompleted);
    content.RowCount = int(content.Rows.size());
    // The total is the run state's figure and is not summed from the rows, so the two agree only
    // while state and list are in step.
    content.TotalMs = available ? s.AvailableTotalMs : s.CompletedTotalMs;
    content.VersionText = s.VersionText;
    return WriteWorkReport(programFolder_, list, s.ReportFileExtension,
                           WorkReportText(list, content));
}

QList<QStringList> WorkReports::RowsOf(const QTreeWidget* list) {
    QList<QStringList> rows;
    rows.reserve(list->topLevelItemCount());
    // Only top-level items are read, and each row gets as many cells as the list has columns.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << item->text(c);
        rows << cells;
    }
    return rows;
}

} // namespace velmora
