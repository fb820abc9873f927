#include "intake/job_renames.h"

#include "intake/aux_length_file.h"
#include "intake/dictation_moves.h"
#include "intake/work_list_services.h"

#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_answer.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace velmora {

namespace {

const QString kCompleted = QStringLiteral("Completed");
const QString kReturnToQueue = QStringLiteral("ReturnToQueue0");

// The questions put the two sentences apart with LF, LF, CR.
QString TwoSentences(const QString& first, const QString& second) {
    return first + QStringLiteral("\n\n\r") + second;
}

QString NameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A transcriptionist's name must stay one field of the completion block.
QString AsNameField(QString name) {
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    return name;
}

} // namespace

// A blank or "_" would cost the name its shape, a "/" would fail the rename,
// a line feed would reach records.
QString CleanReference(const QString& reference) {
    QString field;
    for (const char32_t c : reference.toUcs4()) {
        if (field.size() == kReferenceLength) break;
        const bool kept = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
                          (c >= U'0' && c <= U'9') || c == U'-';
        field.append(kept ? QChar(char16_t(c)) : QChar(u'-'));
    }
    return field;
}

namespace {

// The old name's extension with its ".": the text from the last "." after
// the "_", so that a four-letter extension (which the fallback rename keeps
// whole) is not cut to three letters and left without its ".". Without
// such a "." (or with a blank after it), the last four characters as ever.
QString ExtensionOf(const QString& name, int underscore) {
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot > underscore && !name.mid(dot).contains(QLatin1Char(' '))) return name.mid(dot);
    return name.right(4);
}

} // namespace

std::optional<JobNameFields> LocateJobNameFields(const QString& name) {
    if (name.size() > 255) return std::nullopt;
    const int underscore = int(name.indexOf(QLatin1Char('_')));
    if (underscore < 0) return std::nullopt;
    const auto before = name.left(underscore).count(QLatin1Char(' '));
    const auto after = name.mid(underscore + 1).count(QLatin1Char(' '));
    if (before != 15 || (after != 0 && after != 7)) return std::nullopt;
    // With 15 blanks before the "_", these three blanks exist and none of
    // the searches starts below position 0.
    JobNameFields f;
    f.priorityBlank = int(name.lastIndexOf(QLatin1Char(' '), underscore - 1));
    f.statusBlank = int(name.lastIndexOf(QLatin1Char(' '), f.priorityBlank - 1));
    f.referenceBlank = int(name.lastIndexOf(QLatin1Char(' '), f.statusBlank - 1));
    return f;
}

QString JobNameStatus(const QString& name) {
    const auto f = LocateJobNameFields(name);
    if (!f) return QString();
    return name.mid(f->statusBlank + 1, f->priorityBlank - f->statusBlank - 1);
}

JobRenames::JobRenames(RunState& state, Dialogs& dialogs, const Clock& clock,
                       WorkListServices& lists, FileHold* ownHold, RenamesFor purpose)
    : state_(state), dialogs_(dialogs), clock_(clock), lists_(lists), ownHold_(ownHold),
      purpose_(purpose) {}

RenameResult JobRenames::SetJobStatus(const QString& statusArg) {
    const bool returning = statusArg == kReturnToQueue;
    const QString status = returning ? QStringLiteral("0") : statusArg;

    state_.StatusRenameFailed = false;
    const QString oldName = state_.CurrentFileName;
    const auto fields = LocateJobNameFields(oldName);
    if (!fields) return RenameResult::Unchanged;
    const QString newName =
        oldName.left(fields->statusBlank + 1) + status + oldName.mid(fields->priorityBlank);

    const QString source = Paths::WithSlash(state_.ActiveSourceFolder);
    const QString completed = source + kCompleted + QLatin1Char('/');
    QString from = source + oldName;
    QString to = source + newName;
    if (status == kCompleted) {
        QDir().mkpath(completed);
        to = completed + newName;
        SetAttributesNormal(from);
    } else if (returning) {
        from = completed + oldName;
        SetAttributesNormal(from);
    }
    state_.OldFilePath = from;
    state_.NewFilePath = to;
    if (from == to) return RenameResult::Unchanged;

    if (returning) {
        // Not offered again, the row goes: held by another workstation, or
        // refused for a cause of the folder's, which says it.
        const Tried tried = TryMove(from, to);
        if (tried == Tried::Renamed) {
            Renamed(source, oldName, newName);
            return RenameResult::Renamed;
        }
        state_.StatusRenameFailed = true;
        Question told{state_.ProductTitle + QStringLiteral(" - File Unavailable"),
                      QStringLiteral("The selected file is in use by another user.")};
        if (tried == Tried::NotAccessible)
            told = NotAccessible(completed, QString());
        else if (tried == Tried::NotPermitted)
            told = NotPermitted(completed, oldName, QString());
        state_.MsgAnswer =
            dialogs_.Ask(told.title, told.text, DialogButtons::Ok, DialogIcon::Information);
        lists_.DecrementCompletedListData();
        return RenameResult::Cancelled;
    }

    RenameQuestions questions;
    questions.folder = source;
    if (status == kCompleted) {
        questions.again = QStringLiteral(
            "Click Retry to try again to mark this file Completed, or click Cancel.");
        questions.busy = questions.notAccessible =
            NotAccessible(source + kCompleted, questions.again);
        // The path is fine when the name is taken in Completed: say what is.
        questions.taken = Question{state_.ProductTitle + QStringLiteral(" - File Name Taken"),
                                   TwoSentences(QStringLiteral("A file named ") + newName +
                                                    QStringLiteral(" is already in ") + completed +
                                                    QStringLiteral("."),
                                                questions.again)};
    } else {
        questions.again =
            QStringLiteral("Click Retry to try again to Save this file, or click Cancel.");
        questions.busy = questions.notAccessible = NotAccessible(source, questions.again);
    }
    if (MoveWithRetry(from, to, questions, &state_.StatusRenameFailed) == Outcome::Cancelled)
        return RenameResult::Cancelled;
    Renamed(source, oldName, newName);
    return RenameResult::Renamed;
}

RenameResult JobRenames::MarkJobFileCompleted() {
    const QString oldName = state_.CurrentFileName;
    const int underscore = int(oldName.indexOf(QLatin1Char('_')));
    if (underscore < 0) return RenameResult::Unchanged;
    const QDateTime now = clock_.Now();
    const QDate d = now.date();
    const QTime t = now.time();
    const QString newName = oldName.left(underscore + 1) +
                            AsNameField(state_.TranscriptionistName) +
                            QStringLiteral(" 989 %1 %2 %3 %4 %5 %6")
                                .arg(d.month())
                                .arg(d.day())
                                .arg(d.year())
                                .arg(t.hour())
                                .arg(t.minute())
                                .arg(t.second()) +
                            ExtensionOf(oldName, underscore);
    if (newName == oldName) return RenameResult::Unchanged;

    const QString source = Paths::WithSlash(state_.ActiveSourceFolder);
    const QString from = source + oldName;
    const QString to = source + newName;
    state_.OldFilePath = from;
    state_.NewFilePath = to;
    // The block a Save writes is no completion: its question says Save.
    const RenameQuestions questions = BusyQuestions(
        source, purpose_ == RenamesFor::Save
                    ? QStringLiteral("Click RETRY to try again to save this file, or click "
                                     "CANCEL to skip saving this file.")
                    : QStringLiteral("Click RETRY to try again to mark this file COMPLETED, or "
                                     "click CANCEL to skip marking this file COMPLETED."));
    if (MoveWithRetry(from, to, questions, nullptr) == Outcome::Cancelled)
        return RenameResult::Cancelled;
    Renamed(source, oldName, newName);
    return RenameResult::Renamed;
}

RenameResult JobRenames::UpdateReferenceInFileName(const QString& location) {
    state_.ReferenceEdited = false;
    const QString oldName = state_.CurrentFileName;
    const auto fields = LocateJobNameFields(oldName);
    if (!fields) return RenameResult::Unchanged;
    const QString newName = oldName.left(fields->referenceBlank + 1) +
                            CleanReference(state_.CurrentReference) +
                            oldName.mid(fields->statusBlank);

    const QString source = Paths::WithSlash(state_.ActiveSourceFolder);
    const bool inCompleted = location == kCompleted;
    const QString folder = inCompleted ? source + kCompleted + QLatin1Char('/') : source;
    if (inCompleted) {
        QDir().mkpath(folder);
        SetAttributesNormal(folder + oldName);
    }
    const QString from = folder + oldName;
    const QString to = folder + newName;
    state_.OldFilePath = from;
    state_.NewFilePath = to;
    if (newName == oldName) return RenameResult::Unchanged;

    const RenameQuestions questions =
        BusyQuestions(folder, QStringLiteral("Click RETRY to try again to update the Reference, or "
                                             "click CANCEL to skip updating the Reference."));
    if (MoveWithRetry(from, to, questions, nullptr) == Outcome::Cancelled)
        return RenameResult::Cancelled;
    Renamed(source, oldName, newName);
    return RenameResult::Renamed;
}

JobRenames::Outcome JobRenames::MoveWithRetry(const QString& from, const QString& to,
                                              const RenameQuestions& questions, bool* failedOnce) {
    for (;;) {
        const Tried tried = TryMove(from, to);
        if (tried == Tried::Renamed) return Outcome::Renamed;
        if (failedOnce) *failedOnce = true;
        if (tried == Tried::Gone) {
            // Another workstation took it on (on a share that keeps its
            // locks to each mount): no Retry can bring it back.
            state_.MsgAnswer = dialogs_.Ask(
                state_.ProductTitle + QStringLiteral(" - File Not Available"),
                QStringLiteral(
                    "The selected file has been saved or completed or deleted by another user."),
                DialogButtons::Ok, DialogIcon::Information);
            return Outcome::Cancelled;
        }
        Question asked = questions.busy;
        if (tried == Tried::NameTaken && questions.taken)
            asked = *questions.taken;
        else if (tried == Tried::NotAccessible)
            asked = questions.notAccessible;
        else if (tried == Tried::NotPermitted)
            asked = NotPermitted(questions.folder, NameOf(from), questions.again);
        state_.MsgAnswer =
            dialogs_.Ask(asked.title, asked.text, DialogButtons::RetryCancel, DialogIcon::None);
        if (state_.MsgAnswer != DialogAnswer::Retry) return Outcome::Cancelled;
    }
}

JobRenames::Tried JobRenames::TryMove(const QString& from, const QString& to) {
    if (ownHold_ && ownHold_->Device() != 0) heldDevice_ = ownHold_->Device();
    const bool ownHeld = ownHold_ && ownHold_->IsHeld();
    // A file held or gone counts as held to the test: told apart here.
    if (ownHeld ? IsHeldForMove(from, *ownHold_) : IsHeldForMove(from)) return WhyNotMoved(from);
    int error = 0;
    const MoveResult moved = FileOps::MoveNoReplace(from, to, &error);
    if (moved == MoveResult::Ok) {
        if (ownHeld)
            ownHold_->Follow(to);
        else if (std::exchange(holdLetGo_, false))
            // A hold let go of for an earlier try is taken again under the
            // new name.
            ownHold_->Take(to);
        return Tried::Renamed;
    }
    if (moved == MoveResult::TargetExists) return Tried::NameTaken;
    if (moved == MoveResult::Failed && ownHeld) {
        // A share that refuses to rename a file open anywhere (SMB) refuses
        // it beside the hold too: let go of it for the rename alone.
        ownHold_->Release();
        holdLetGo_ = true;
        return TryMove(from, to);
    }
    if (moved == MoveResult::Failed) {
        if (IsShareFailure(error)) return Tried::NotAccessible;
        if (error == EACCES || error == EPERM || error == EROFS) return Tried::NotPermitted;
    }
    return WhyNotMoved(from);
}

JobRenames::Tried JobRenames::WhyNotMoved(const QString& from) const {
    // Asked of the file system itself: a share's client answers from what
    // it last heard for a moment, also once its server has gone.
    const QByteArray native = QFile::encodeName(from);
    struct stat st;
    if (::fstatat(AT_FDCWD, native.constData(), &st, AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC) ==
        0)
        return Tried::Busy;
    if (IsShareFailure(errno)) return Tried::NotAccessible;
    if (errno != ENOENT && errno != ENOTDIR) return Tried::Busy;
    // Gone only from a folder that answers as the one the dictation was
    // held in: a share's mount gone shows the folder it was mounted on,
    // another file system.
    struct stat folder;
    const QByteArray parent = QFile::encodeName(from.left(from.lastIndexOf(QLatin1Char('/')) + 1));
    if (::fstatat(AT_FDCWD, parent.constData(), &folder, AT_STATX_FORCE_SYNC) != 0)
        return Tried::NotAccessible;
    if (heldDevice_ != 0 && quint64(folder.st_dev) != heldDevice_) return Tried::NotAccessible;
    return Tried::Gone;
}

JobRenames::RenameQuestions JobRenames::BusyQuestions(const QString& folder,
                                                      const QString& again) const {
    RenameQuestions questions;
    questions.folder = folder;
    questions.again = again;
    questions.busy = {
        state_.ProductTitle + QStringLiteral(" - Path Busy"),
        TwoSentences(QStringLiteral("The path ") + folder + QStringLiteral(" is busy."), again)};
    questions.notAccessible = NotAccessible(folder, again);
    return questions;
}

JobRenames::Question JobRenames::NotAccessible(const QString& folder, const QString& again) const {
    const QString first =
        QStringLiteral("The path ") + folder + QStringLiteral(" is not accessible.");
    return {state_.ProductTitle + QStringLiteral(" - Path Not Accessible"),
            again.isEmpty() ? first : TwoSentences(first, again)};
}

JobRenames::Question JobRenames::NotPermitted(const QString& folder, const QString& name,
                                              const QString& again) const {
    const QString first =
        QStringLiteral("The folder ") + folder +
        QStringLiteral(" does not let this workstation rename ") + name +
        QStringLiteral(" (another user's file in a folder where users may not remove each "
                       "other's files, or a folder this workstation may not change).");
    return {state_.ProductTitle + QStringLiteral(" - Rename Not Permitted"),
            again.isEmpty() ? first : TwoSentences(first, again)};
}

void JobRenames::Renamed(const QString& source, const QString& oldName, const QString& newName) {
    // Only now: a cancelled rename must leave the dictation and its length
    // file under the same name. The folder is the one taken before any
    // question, whatever ran while it was open.
    AuxLengthFile::Rename(source, oldName, newName);
    state_.CurrentFileName = newName;
}

} // namespace velmora
