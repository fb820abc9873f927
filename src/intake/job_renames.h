#pragma once

#include <QString>
#include <QtGlobal>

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

// The job action the renames serve, as their questions name it: the
// completion block a Save writes is no completion.
enum class RenamesFor { Complete, Save, Other };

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
               FileHold* ownHold = nullptr, RenamesFor purpose = RenamesFor::Other);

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
    // What one try of a rename came to. Busy: the dictation is there but
    // held, still being written, or refused for no cause told apart; Gone:
    // its folder answers without it (another workstation moved it);
    // NotAccessible: its share failed or went away; NotPermitted: the folder
    // or the file refuses this user the change.
    enum class Tried { Renamed, Busy, Gone, NameTaken, NotAccessible, NotPermitted };
    // A question put as title and text.
    struct Question {
        QString title;
        QString text;
    };
    // The questions of one rename: the one of its own for a refusal of no
    // cause told apart (the held dictation's), the one for a share out of
    // reach, the folder that holds the old name and what Retry does (for a
    // refusal of permission); with `taken`, a name already at the target is
    // told as such.
    struct RenameQuestions {
        Question busy;
        Question notAccessible;
        QString folder;
        QString again;
        std::optional<Question> taken;
    };
    // Moves the dictation, asking Retry or Cancel after each failure.
    Outcome MoveWithRetry(const QString& from, const QString& to, const RenameQuestions& questions,
                          bool* failedOnce);
    Tried TryMove(const QString& from, const QString& to);
    // Why a dictation that could not be moved was not: still there, gone
    // from a folder that answers, or out of reach.
    Tried WhyNotMoved(const QString& from) const;
    // The questions of a rename whose own question says the folder is busy
    // (the stamp's, the Reference's).
    RenameQuestions BusyQuestions(const QString& folder, const QString& again) const;
    Question NotAccessible(const QString& folder, const QString& again) const;
    Question NotPermitted(const QString& folder, const QString& name, const QString& again) const;
    // The rename succeeded: the length file and CurrentFileName follow.
    void Renamed(const QString& source, const QString& oldName, const QString& newName);

    RunState& state_;
    Dialogs& dialogs_;
    const Clock& clock_;
    WorkListServices& lists_;
    FileHold* ownHold_;
    RenamesFor purpose_;
    // The hold was let go of for a rename the share refused beside it.
    bool holdLetGo_ = false;
    // The file system the hold found the dictation on (0: none known).
    quint64 heldDevice_ = 0;
};

} // namespace velmora
