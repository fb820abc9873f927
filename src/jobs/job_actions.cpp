/*
 * Fixed wordings and small rules for finishing the open job and editing its Reference. The
 * functions keep no state: each result depends on the arguments alone, and the caller plays,
 * shows, writes or stores it.
 */
#include "jobs/job_actions.h"

#include "intake/job_renames.h"

namespace velmora {

// Skip is prompted as "Return", though its record and alert say "SKIP".
QString PromptWord(JobAction action) {
    switch (action) {
    case JobAction::Complete:
        return QStringLiteral("Complete");
    case JobAction::Save:
        return QStringLiteral("Save");
    case JobAction::Skip:
        break;
    }
    return QStringLiteral("Return");
}

QString EventWord(JobAction action) {
    switch (action) {
    case JobAction::Complete:
        return QStringLiteral("COMPLETED");
    case JobAction::Save:
        return QStringLiteral("SAVE");
    case JobAction::Skip:
        break;
    }
    return QStringLiteral("SKIP");
}

AlertEvent AlertEventOf(JobAction action) {
    switch (action) {
    case JobAction::Complete:
        return AlertEvent::Completed;
    case JobAction::Save:
        return AlertEvent::Save;
    case JobAction::Skip:
        break;
    }
    return AlertEvent::Skip;
}

QString SavedPositionStatus(int sliderSeconds) {
    // Widened before multiplying, as an int would overflow from 2,147,484 seconds on. A negative
    // position counts as 0.
    return QString::number(qint64(qMax(sliderSeconds, 0)) * 1000);
}

bool AsksTakeover(const QString& savedBy, const QString& transcriptionist, bool jobStarted) {
    return !savedBy.isEmpty() && savedBy != transcriptionist && !jobStarted;
}

QString ReferenceEditTitle(const QString& productTitle, const QString& heading) {
    return productTitle + QStringLiteral(" - Edit ") + heading + QStringLiteral(" Data");
}

QString ReferenceEditPrompt(const QString& heading) {
    return QStringLiteral("Enter new ") + heading + QStringLiteral(" data") +
           QStringLiteral("\n\n\r") + QStringLiteral("(15 characters max.)");
}

JobReference ApplyReferenceAnswer(const JobReference& current,
                                  const std::optional<QString>& answer) {
    if (!answer || answer->isEmpty()) return current;
    // The mark is set even when the answer equals the current Reference; the two are not compared.
    return {CleanReference(*answer), true};
}

} // namespace velmora
