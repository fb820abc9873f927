#pragma once

#include <QString>

#include <functional>

namespace velmora {

struct RunState;

// The Available list in its display order, rows counted from 1.
class AvailableRowSource {
  public:
    virtual ~AvailableRowSource() = default;
    virtual int RowCount() const = 0;
    // The "Saved" column: who saved the dictation part-way (empty: nobody).
    virtual QString SavedBy(int row) const = 0;
    // The hidden "File Name" column.
    virtual QString FileName(int row) const = 0;
};

struct AutoSelectHooks {
    // Whether another workstation holds the file.
    std::function<bool(const QString& path)> isFileInUse;
    // Takes the row at AvailableSelectedIndex out of the list and its
    // counters.
    std::function<void()> decrementQueueListData;
    // Opens CurrentFileName from the source folder in the player.
    std::function<void()> getSelectedJob;
    // The report button, both upload buttons and the upload combo.
    std::function<void(bool enabled)> enableReportAndUpload;
};

// Closes every Available rebuild: sets the report and upload controls by
// whether rows are listed and, with auto-queue on ("Y" exactly), opens the
// first row nobody saved and no other workstation holds. Held rows are
// taken out on the way; the bound is always the rows left.
void AutoSelectNextJob(RunState& state, const QString& autoQueueFlag,
                       const AvailableRowSource& rows, const AutoSelectHooks& hooks);

} // namespace velmora
