#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLockFile>
#include <QString>

#include <memory>

namespace velmora {

// The file names the start-up works with, in the program folder.
QString PopUpMarkerPath(const QString& programFolder); // "VelmoraPopUp.txt"
QString InstanceLockPath(const QString& programFolder);

// The line a second start leaves for the running instance: the title, the
// date and the time as one quoted item, then CR LF.
QByteArray PopUpMarkerLine(const QString& productTitle, const QDateTime& now);
// Appends that line, creating the file; false when it cannot be written.
bool AppendPopUpMarker(const QString& programFolder, const QString& productTitle,
                       const QDateTime& now);

// The revision text: four lines joined by LF CR.
QString BuildVersionText(const QString& revision);

// The e-mail alert program, at its fixed place outside the program folder.
QString AlertProgramPath();
bool IsAlertProgramPresent();

// Removes the dot-temp files our own copies left when they were cut short
// (".<name>.vtmp-XXXXXX") in the program folder and the folders of its
// upgrades: Upgrade, Prompts, Temp and the two bootstraps' folders. Only
// while this instance holds the program folder, so no bootstrap is at work;
// a file another program holds, or one still being written, stays.
int RemoveStaleProgramTemps(const QString& programFolder);

// Whether the drive of the folder is full: it has no free block for this
// user, or a new file there cannot be written for want of space.
bool IsDriveFull(const QString& folder);

// One running instance per program folder. The lock is held for the life of
// this object (the whole run).
class SingleInstance {
  public:
    explicit SingleInstance(const QString& programFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when the lock is ours. False when another instance holds it, or
    // when it cannot be made at all (CannotBeMade): a program folder that
    // cannot be written would leave the guard off and keep nothing.
    bool TryTake();
    bool IsHeld() const;
    // The last TryTake could not make the lock file.
    bool CannotBeMade() const;
    // The last TryTake found the lock of a run that has ended (its process is
    // gone from this computer) and could not remove it: the folder cannot be
    // written, and no copy of the program runs.
    bool StaleAndStuck() const;

  private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace velmora
