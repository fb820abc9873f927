#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace velmora {

class Clock;
class Dialogs;
class GeneralSettings;
struct RunState;

// The folder part of a chosen file's path with its closing separator; empty
// when the path names no folder.
QString ChosenFolderOf(const QString& path);

// What became of the file chosen for an import.
enum class MediaImportResult {
    Copied,          // now in the source folder; the original may go
    AlreadyInSource, // the chosen file is the target itself: left untouched
    Declined,        // a file of that name is there and the user kept it
    TargetHeld,      // a file of that name is there and another workstation holds it
    CopyFailed       // nothing was copied; the source folder is as it was
};

// What the import reaches in the main window.
struct MediaImportHooks {
    // Hides the Completed and Download views and shows the Available view.
    std::function<void()> showAvailableView;
    // Presses "Refresh List" (nothing when it is disabled).
    std::function<void()> pressRefreshList;
};

// The "Import" menu: one file chosen from removable media or any folder is
// copied into the dictation source now shown, recorded for the reporting
// and alert programs, its original deleted when the settings say so, and
// the Available list refreshed.
class MediaImport {
  public:
    // Everything handed in must outlive it.
    MediaImport(RunState& state, GeneralSettings& settings, const Clock& clock, Dialogs& dialogs,
                MediaImportHooks hooks);

    void ImportWorkFromMedia();

    // The copy of the chosen file into the source folder under its own
    // name. A file of that name there is replaced only after a Yes and
    // never while another workstation holds it; a failure is told.
    MediaImportResult CopyIntoSource(const QString& chosen);

  private:
    QString Title() const;
    void Tell(const QString& text);
    MediaImportResult CopyFailed();
    // Deletes the original once the copy is known to be whole: the size and
    // time are the original's as the copy began.
    void DeleteOriginal(const QString& chosen, const QString& target, qint64 size,
                        const QDateTime& modified);

    RunState& state_;
    GeneralSettings& settings_;
    const Clock& clock_;
    Dialogs& dialogs_;
    MediaImportHooks hooks_;
};

} // namespace velmora
