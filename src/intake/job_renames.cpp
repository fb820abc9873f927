#include "intake/job_renames.h"

#include "intake/aux_length_file.h"
#include "intake/dictation_moves.h"
#include "intake/work_list_services.h"

#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"

#include <QDir>

#include <utility>

namespace velmora {

namespace {

const QString kCompleted = QStringLiteral("Completed");
const QString kReturnToQueue = QStringLiteral("ReturnToQueue0");

// The questions put the two sentences apart with LF, LF, CR.
QString TwoSentences(const QString& first, const QString& second) {
    return first + QStringLiteral("\n\n\r") + second;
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
                       WorkListServices& lists, FileHold* ownHold)
    : state_(state), dialogs_(dialogs), clock_(clock), lists_(lists), ownHold_(ownHold) {}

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
        // Held by another workstation: not offered again, the row goes.
        if (TryMove(from, to) == MoveResult::Ok) {
            Renamed(source, oldName, newName);
            return RenameResult::Renamed;
        }
        state_.StatusRenameFailed = true;
        state_.MsgAnswer =
            dialogs_.Ask(state_.ProductTitle + QStringLiteral(" - File Unavailable"),
                         QStringLiteral("The selected file is in use by another user."),
                         DialogButtons::Ok, DialogIcon::Information);
        lists_.DecrementCompletedListData();
        return RenameResult::Cancelled;
    }

    const QString title = state_.ProductTitle + QStringLiteral(" - Path Not Accessible");
    const QString text =
        status == kCompleted
            ? TwoSentences(
                  QStringLiteral("The path ") + source +
                      QStringLiteral("Completed is not accessible."),
                  QStringLiteral("Click Retry to try again to mark this file Completed, or click "
                                 "Cancel."))
            : TwoSentences(QStringLiteral("The path ") + source +
                               QStringLiteral(" is not accessible."),
                           QStringLiteral("Click Retry to try again to Save this file, or click "
                                          "Cancel."));
    // The path is fine when the name is taken in Completed: say what is.
    std::optional<TakenQuestion> taken;
    if (status == kCompleted)
        taken = TakenQuestion{
            state_.ProductTitle + QStringLiteral(" - File Name Taken"),
            TwoSentences(QStringLiteral("A file named ") + newName +
                             QStringLiteral(" is already in ") + completed + QStringLiteral("."),
                         QStringLiteral("Click Retry to try again to mark this file Completed, or "
                                        "click Cancel."))};
    if (MoveWithRetry(from, to, title, text, &state_.StatusRenameFailed, taken) ==
        Outcome::Cancelled)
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
    const QString title = state_.ProductTitle + QStringLiteral(" - Path Busy");
    const QString text = TwoSentences(
        QStringLiteral("The path ") + source + QStringLiteral(" is busy."),
        QStringLiteral("Click RETRY to try again to mark this file COMPLETED, or click CANCEL to "
                       "skip marking this file COMPLETED."));
    if (MoveWithRetry(from, to, title, text, nullptr) == Outcome::Cancelled)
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

    const QString title = state_.ProductTitle + QStringLiteral(" - Path Busy");
    const QString text = TwoSentences(
        QStringLiteral("The path ") + folder + QStringLiteral(" is busy."),
        QStringLiteral("Click RETRY to try again to update the Reference, or click CANCEL to skip "
                       "updating the Reference."));
    if (MoveWithRetry(from, to, title, text, nullptr) == Outcome::Cancelled)
        return RenameResult::Cancelled;
    Renamed(source, oldName, newName);
    return RenameResult::Renamed;
}

JobRenames::Outcome JobRenames::MoveWithRetry(const QString& from, const QString& to,
                                              const QString& title, const QString& text,
                                              bool* failedOnce,
                                              const std::optional<TakenQuestion>& taken) {
    for (;;) {
        const MoveResult moved = TryMove(from, to);
        if (moved == MoveResult::Ok) return Outcome::Renamed;
        if (failedOnce) *failedOnce = true;
        if (moved == MoveResult::SourceMissing) {
            // Another workstation took it on (on a share that keeps its
            // locks to each mount): no Retry can bring it back.
            state_.MsgAnswer = dialogs_.Ask(
                state_.ProductTitle + QStringLiteral(" - File Not Available"),
                QStringLiteral(
                    "The selected file has been saved or completed or deleted by another user."),
                DialogButtons::Ok, DialogIcon::Information);
            return Outcome::Cancelled;
        }
        const bool nameTaken = taken && moved == MoveResult::TargetExists;
        state_.MsgAnswer =
            dialogs_.Ask(nameTaken ? taken->title : title, nameTaken ? taken->text : text,
                         DialogButtons::RetryCancel, DialogIcon::None);
        if (state_.MsgAnswer != DialogAnswer::Retry) return Outcome::Cancelled;
    }
}

MoveResult JobRenames::TryMove(const QString& from, const QString& to) {
    // A file held or gone counts as held to the test: told apart here.
    const auto refused = [&] {
        return FileOps::RegularFileSize(from) < 0 ? MoveResult::SourceMissing : MoveResult::Failed;
    };
    if (!ownHold_ || !ownHold_->IsHeld()) {
        if (IsHeldForMove(from)) return refused();
        const MoveResult moved = FileOps::MoveNoReplace(from, to);
        // A hold let go of for an earlier try is taken again under the new
        // name.
        if (moved == MoveResult::Ok && std::exchange(holdLetGo_, false)) ownHold_->Take(to);
        return moved;
    }
    if (IsHeldForMove(from, *ownHold_)) return refused();
    const MoveResult moved = FileOps::MoveNoReplace(from, to);
    if (moved == MoveResult::Ok) ownHold_->Follow(to);
    if (moved != MoveResult::Failed) return moved;
    // A share that refuses to rename a file open anywhere (SMB) refuses it
    // beside the hold too: let go of it for the rename alone.
    ownHold_->Release();
    holdLetGo_ = true;
    return TryMove(from, to);
}

void JobRenames::Renamed(const QString& source, const QString& oldName, const QString& newName) {
    // Only now: a cancelled rename must leave the dictation and its length
    // file under the same name. The folder is the one taken before any
    // question, whatever ran while it was open.
    AuxLengthFile::Rename(source, oldName, newName);
    state_.CurrentFileName = newName;
}

} // namespace velmora
