#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class Clock;
class FolderWork;
class IntakeFeedback;
class StaleFileSweep;
struct FolderListing;
struct RunState;

// The two sweeps over a dictation source: completed dictations still lying
// in the source folder go into its Completed sub-folder, and the AuxFileData
// folder is emptied of length files. Each call handles a bounded batch and
// lets the interface run between files; later calls finish the rest.
class SourceHousekeeping {
  public:
    // The status field of a dictation in the folder. The dictation-name parse
    // goes here; it may rename a non-conforming name on the way, its file
    // work going through the folder's work. No value: the parse failed
    // beyond its own mending, and the sweep ends.
    using StatusReader = std::function<std::optional<QString>(
        const QString& folder, const QString& name, const FolderWork& work)>;

    static constexpr int kEntriesPerCall = 1000;

    // Without a reader the status is read from the name's own fields.
    SourceHousekeeping(RunState& state, IntakeFeedback& feedback, const Clock& clock,
                       StatusReader readStatus = {});

    // sourceFolder ends with "/". A listing of that folder taken with no
    // events run since serves in place of a new one; the relocation brings
    // it up to date with the moves and renames it made. The file work of
    // each entry (its status, a rename, a move) goes through `work`, the
    // folder's, when given; else the relocation asks the folder where its
    // work is to run.
    void RelocateCompletedFiles(const QString& sourceFolder, FolderListing* listing = nullptr,
                                const FolderWork* work = nullptr);
    // Empties ActiveSourceFolder's AuxFileData of ".aux" files.
    void PurgeAuxFileData();

  private:
    // A Cancel: the old-completed deletion's, or the Available refresh's.
    bool Halted() const;
    // Whether the name alone leaves the entry any work: one out of layout
    // (the parse renames it) or a completed dictation (it moves).
    bool MayNeedWork(const QString& name) const;
    void ShowProgress(const QString& line1);
    void PauseWithEvents(qint64 ms);

    RunState& state_;
    IntakeFeedback& feedback_;
    const Clock& clock_;
    StatusReader readStatus_;
};

// The clean-up of the dot-temp partials that a killed move, copy or write
// left in the folders the program writes: the four sources with their
// Completed and AuxFileData folders, the queue folders and the documents
// folders. Only temps last changed more than an hour before now that no
// process holds go: another workstation may be copying right now.
std::unique_ptr<StaleFileSweep>
StaleMoveTempSweep(const RunState& state, const QString& programFolder, const QDateTime& now);

} // namespace velmora
