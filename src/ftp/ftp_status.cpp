/*
 * Builds the one-line texts of the FTP status box and puts them there. The free functions only
 * turn reasons, counts and names into a string and touch no shared state; FtpStatus does the
 * showing, with ShowError fetching a text from the client and passing it to Display. The line that
 * ends a queue is put together in stages, from the counts, then the refused names, then any
 * trouble with the memory. Each line begins with a blank, which ShowError adds to the library's
 * texts as well.
 */
#include "ftp/ftp_status.h"

#include "platform/ftp/ftp_client.h"

namespace velmora {

QString FtpWaitLine(qint64 seconds) {
    return seconds == 1 ? QStringLiteral(" WAITING 1 SECOND: upload check")
                        : QStringLiteral(" WAITING %1 SECONDS: upload check").arg(seconds);
}

QString FtpSkipLine(FtpSkipReason reason, const QString& name) {
    const char* why = "";
    // There is no default case, so a compiler that checks enum switches can point out a reason
    // added without a text.
    switch (reason) {
    case FtpSkipReason::Changing:
        why = "changing";
        break;
    case FtpSkipReason::Gone:
        why = "gone";
        break;
    case FtpSkipReason::Closed:
        why = "server closed";
        break;
    case FtpSkipReason::NotSent:
        why = "not sent";
        break;
    case FtpSkipReason::NotAFile:
        why = "not a file";
        break;
    }
    // The name is joined on after arg has run, so a "%1" inside a file name is shown as it stands.
    return QStringLiteral(" FILE SKIPPED: %1: ").arg(QLatin1String(why)) + name;
}

QString FtpStopLine(FtpStopReason reason) {
    switch (reason) {
    case FtpStopReason::NotChecked:
        return QStringLiteral(" DOWNLOAD NOT CHECKED: kept on server");
    case FtpStopReason::TooLong:
        return QStringLiteral(" DOWNLOAD TOO LONG: kept on server");
    case FtpStopReason::Incomplete:
        return QStringLiteral(" DOWNLOAD INCOMPLETE: kept on server");
    case FtpStopReason::Failed:
        return QStringLiteral(" DOWNLOAD FAILED: kept on server");
    case FtpStopReason::NameRefused:
        return QStringLiteral(" FILE NAME REFUSED: kept on server");
    case FtpStopReason::StagingNotFolder:
        return QStringLiteral(" CANNOT WRITE FILE: .staging not a folder");
    case FtpStopReason::CannotWrite:
        return QStringLiteral(" CANNOT WRITE FILE: disk full or read-only");
    }
    // Reached only by a value that is none of the enumerators.
    return QString();
}

namespace {

// Tells just two troubles apart: whatever is not CannotRead reads as not writable. Callers
// therefore deal with None and Damaged before they come here.
QString TroubleText(FtpMemoryTrouble trouble) {
    return trouble == FtpMemoryTrouble::CannotRead ? QStringLiteral("memory not readable")
                                                   : QStringLiteral("memory not writable");
}

QString RefusedText(int count) {
    return count == 1 ? QStringLiteral("1 name refused")
                      : QStringLiteral("%1 names refused").arg(count);
}

} // namespace

QString FtpNotRememberedLine(FtpMemoryTrouble trouble) {
    // Damaged has a line of its own because TroubleText has no words for it. None is not expected
    // here: it would be told as a memory that is not writable.
    if (trouble == FtpMemoryTrouble::Damaged)
        return QStringLiteral(" PLACED FILES MEMORY DAMAGED: a file may come again");
    return QStringLiteral(" PLACED FILES NOT REMEMBERED: ") + TroubleText(trouble);
}

namespace {

// The counts of the queue's last line.
QString CountsLine(int placed, int skipped, int keptOnServer, int mayBeKept, int alreadyPlaced) {
    // Each recursive call clears the condition that led to it: this branch passes 0 for
    // alreadyPlaced, and the one for nothing new passes 1 for placed. That second call borrows the
    // wording of a finished download and swaps its start, so 0 placed and 2 kept give " NOTHING
    // NEW: 2 kept on server".
    if (alreadyPlaced > 0) {
        const QString already = QStringLiteral("%1 already downloaded").arg(alreadyPlaced);
        if (placed == 0 && skipped == 0 && keptOnServer == 0 && mayBeKept == 0)
            return QStringLiteral(" NOTHING NEW: ") + already;
        const QString line = CountsLine(placed, skipped, keptOnServer, mayBeKept, 0);
        // The first detail follows a colon and later ones a comma: 2 placed and 3 from before give
        // " DOWNLOAD COMPLETE: 3 already downloaded", but with 1 skipped as well " DOWNLOAD
        // COMPLETE: 1 of 3 skipped, 3 already downloaded".
        return line + (line.contains(u':') ? QStringLiteral(", ") : QStringLiteral(": ")) + already;
    }
    // Files placed before that stay on the server: nothing new came.
    if (placed == 0 && skipped == 0 && (keptOnServer > 0 || mayBeKept > 0))
        return CountsLine(1, 0, keptOnServer, mayBeKept, 0)
            .replace(QLatin1String(" DOWNLOAD COMPLETE"), QLatin1String(" NOTHING NEW"));
    // Tested ahead of the kept counts, so with nothing placed the skipped files are the only count
    // this line gives.
    if (placed == 0 && skipped > 0)
        return QStringLiteral(" NOTHING DOWNLOADED: %1 skipped").arg(skipped);
    // The words "on server" are spent only when this is the sole count; 1 skipped, 2 kept and 1
    // unsure give " DOWNLOAD COMPLETE: 1 skipped, 2 kept, 1 may be kept".
    if (mayBeKept > 0) {
        QString line = QStringLiteral(" DOWNLOAD COMPLETE: ");
        if (skipped > 0) line += QStringLiteral("%1 skipped, ").arg(skipped);
        if (keptOnServer > 0) line += QStringLiteral("%1 kept, ").arg(keptOnServer);
        return line + (skipped > 0 || keptOnServer > 0
                           ? QStringLiteral("%1 may be kept").arg(mayBeKept)
                           : QStringLiteral("%1 may be kept on server").arg(mayBeKept));
    }
    if (skipped > 0 && keptOnServer > 0)
        return QStringLiteral(" DOWNLOAD COMPLETE: %1 skipped, %2 kept")
            .arg(skipped)
            .arg(keptOnServer);
    // The total is worked out here, as placed does not include the skipped files: 4 placed and 1
    // skipped read "1 of 5 skipped".
    if (skipped > 0)
        return QStringLiteral(" DOWNLOAD COMPLETE: %1 of %2 skipped")
            .arg(skipped)
            .arg(skipped + placed);
    if (keptOnServer > 0)
        return QStringLiteral(" DOWNLOAD COMPLETE: %1 kept on server").arg(keptOnServer);
    // Also the answer when every count is zero.
    return QStringLiteral(" DOWNLOAD COMPLETE");
}

} // namespace

QString FtpQueueEndLine(int placed, int skipped, int keptOnServer, int mayBeKept, int alreadyPlaced,
                        FtpMemoryTrouble trouble, int refusedNames) {
    QString line = CountsLine(placed, skipped, keptOnServer, mayBeKept, alreadyPlaced);
    // Relies on the texts of CountsLine holding a colon only where details have begun. The
    // memory's trouble has to be added after this test, since its own text can bring in a colon.
    if (refusedNames > 0)
        line += (line.contains(u':') ? QStringLiteral(", ") : QStringLiteral(": ")) +
                RefusedText(refusedNames);
    switch (trouble) {
    case FtpMemoryTrouble::None:
        return line;
    case FtpMemoryTrouble::Damaged:
        return line + QStringLiteral(", memory damaged");
    default:
        return line + QStringLiteral(", not remembered: ") + TroubleText(trouble);
    }
}

QString FtpRetriedDeleteLine(FtpDeleteOutcome outcome, const QString& name) {
    const char* what = outcome == FtpDeleteOutcome::Deleted ? "deleted"
                       : outcome == FtpDeleteOutcome::Kept  ? "kept"
                                                            : "may be kept";
    return QStringLiteral(" DELETE RETRIED: %1: ").arg(QLatin1String(what)) + name;
}

QString FtpPressTakenLine() {
    return QStringLiteral(" PRESS TAKEN: waiting for the server");
}

// With both counts zero only the heading is left, so a call makes sense when at least one is above
// zero.
QString FtpLeftOnServerLine(int dotNames, int refusedNames) {
    QString line = QStringLiteral(" FILES LEFT ON SERVER: ");
    if (dotNames > 0) line += QStringLiteral("%1 starting \".\"").arg(dotNames);
    if (dotNames > 0 && refusedNames > 0) line += QStringLiteral(", ");
    if (refusedNames > 0) line += RefusedText(refusedNames);
    return line;
}

void FtpStatus::Display(const QString& text) {
    box_.SetStatusText(text);
}

void FtpStatus::ShowError(int code) {
    QString text;
    // The text is filled in by the call, and a result below 1 counts as no text.
    if (client_().fceErrorText(0, code, text) < 1) return;
    Display(u' ' + text);
}

} // namespace velmora
