#pragma once

#include <QString>

namespace velmora {

// Why a delivered file was not installed, by what the user can do about it.
enum class FaultKind {
    None,
    Unreadable,         // this user may not read it
    NotWhole,           // empty, cut short, not a program at all, or changed while copied
    NotAFile,           // a folder (or other entry) under the program's name
    DoesNotRun,         // it started here and ended or hung before it could work
    NotForThisComputer, // made for another computer, or needs what this one lacks
    DriveFull,          // the drive it was being written to is full
    NotWritable         // the folder it was being written to refuses this user's changes
};

struct DeliveryFault {
    FaultKind kind = FaultKind::None;
    // The end of a sentence about the file, as its producer words it ("is
    // cut short", "it could not be read (Permission denied)", ...).
    QString why;
    QString folder; // DriveFull, NotWritable: the folder being written to

    bool IsNone() const { return kind == FaultKind::None; }
};

// A file that could not be written into `folder` (`why`: the end of a
// sentence): DriveFull when its drive is full, else NotWritable.
DeliveryFault NotWrittenInto(const QString& folder, const QString& why);

// What to do about the delivered file `name` that was not installed for
// `fault`, as the sentence that ends a box: where a new or the same copy
// goes (`upgradeFolder`), and first what to put right on this computer.
// `setAside`: the delivered file went aside and must be put back after.
QString FaultAdvice(const DeliveryFault& fault, const QString& name, const QString& upgradeFolder,
                    bool setAside);

} // namespace velmora
