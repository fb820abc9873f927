#include "worklists/auto_select.h"

#include "settings/run_state.h"

namespace velmora {

void AutoSelectNextJob(RunState& state, const QString& autoQueueFlag,
                       const AvailableRowSource& rows, const AutoSelectHooks& hooks) {
    state.CurrentFilePath.clear();
    const int n = rows.RowCount();
    hooks.enableReportAndUpload(n > 0);
    if (autoQueueFlag != QLatin1String("Y") || n == 0) return;
    int r = 1;
    while (r <= rows.RowCount()) {
        if (!rows.SavedBy(r).isEmpty()) {
            ++r;
            continue;
        }
        state.CurrentFileName = rows.FileName(r);
        state.SelectedSavedBy = rows.SavedBy(r);
        state.AvailableSelectedIndex = r;
        if (state.CurrentFileName.isEmpty()) return;
        if (hooks.isFileInUse(state.ActiveSourceFolder + state.CurrentFileName)) {
            // The row below moves up to r and is tried next.
            const int before = rows.RowCount();
            hooks.decrementQueueListData();
            // A removal that took nothing out would test the same row forever.
            if (rows.RowCount() >= before) return;
            continue;
        }
        hooks.getSelectedJob();
        return;
    }
}

} // namespace velmora
