#pragma once

#include <QString>

#include <optional>

namespace velmora {

enum class MoveResult;

class Clock;
class Dialogs;
class FileHold;
class WorkListServices;
struct RunState;

// Where the blanks in front of the Reference (field 14), status (15) and
// priority (16) fields of a dictation name are.
struct JobNameFields {
    int referenceBlank = -1;
    int statusBlank = -1;
    int priorityBlank = -1;
};

// What a rename of the current dictation came to: renamed, nothing to do
// (the names are equal, or the name is not in the layout), or cancelled by
// the user after a failure, with the file and CurrentFileName as they were.
enum class RenameResult { Renamed, Unchanged, Cancelled };

// The most characters of a Reference.
inline constexpr int kReferenceLength = 15;

// A Reference as one field of a name: its first 15 characters, each one
// that is not an ASCII letter, a digit or "-" written as "-".
QString CleanReference(const QString& reference);

// The fields of a name with exactly 15 blanks before its first "_" and none
// or 7 after it, at most 255 characters; no value for any other name.
std::optional<JobNameFields> LocateJobNameFields(const QString& name);
// The status field of such a name; an empty text for any other name.
QString JobNameStatus(const QString& name);

// The renames of the current dictation (CurrentFileName in
// ActiveSourceFolder) and of its length file: Save, Complete, Skip, the
// Reference edit and Move to AVAILABLE change a dictation only through here.
class JobRenames {
  public:
    // `ownHold`: this workstation's hold of the dictation, kept through the
    // renames so that no other workstation can take it meanwhile; it does
    // not hold the renames up, and follows the file to its new names.
    JobRenames(RunState& state, Dialogs& dialogs, const Clock& clock, WorkListServices& lists,
               FileHold* ownHold = nullptr);

    // status: "Completed", "ReturnToQueue0" or a play position in ms.
    RenameResult SetJobStatus(const QString& status);
    // Writes the completion block for TranscriptionistName and now.
    RenameResult MarkJobFileCompleted();
    // Writes CurrentReference, cleaned to letters, digits and "-", into the
    // Reference field; location "Completed" when the dictation lies in
    // Completed.
    RenameResult UpdateReferenceInFileName(const QString& location);

  private:
    enum class Outcome { Renamed, Cancelled };
    // The question of a move refused because the target name is taken.
    struct TakenQuestion {
        QString title;
        QString text;
    };
    // Moves the dictation, asking Retry or Cancel after each failure; with
    // `taken`, a name already at the target is told as such.
    Outcome MoveWithRetry(const QString& from, const QString& to, const QString& title,
                          const QString& text, bool* failedOnce,
                          const std::optional<TakenQuestion>& taken = std::nullopt);
    MoveResult TryMove(const QString& from, const QString& to);
    // The rename succeeded: the length file and CurrentFileName follow.
    void Renamed(const QString& source, const QString& oldName, const QString& newName);

    RunState& state_;
    Dialogs& dialogs_;
    const Clock& clock_;
    WorkListServices& lists_;
    FileHold* ownHold_;
    // The hold was let go of for a rename the share refused beside it.
    bool holdLetGo_ = false;
};

} // namespace velmora
