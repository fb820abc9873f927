#pragma once

#include <QString>

#include <optional>

#include "jobs/email_alert.h"

namespace velmora {

// The three ways of finishing the open job.
enum class JobAction { Complete, Save, Skip };

// The prompt each action plays when auto-queue is off.
QString PromptWord(JobAction action);
// The event word of the action's status record and alert.
QString EventWord(JobAction action);
AlertEvent AlertEventOf(JobAction action);

// The status a Save writes: the position slider's whole seconds as
// milliseconds, "83000" for 83 s ("0" at the very beginning).
QString SavedPositionStatus(int sliderSeconds);

// The first Play of a dictation saved by another transcriptionist asks
// before taking it over; letter case counts.
bool AsksTakeover(const QString& savedBy, const QString& transcriptionist, bool jobStarted);

// The Reference edit's input box, named by the heading in use.
QString ReferenceEditTitle(const QString& productTitle, const QString& heading);
QString ReferenceEditPrompt(const QString& heading);

// The open job's Reference and whether an edit of it waits for the name.
struct JobReference {
    QString reference;
    bool edited = false;
};

// An answer of the input box applied to the job's Reference: no answer or
// an empty one keeps what was (an earlier edit with its mark), any other is
// cleaned and marks the Reference as edited.
JobReference ApplyReferenceAnswer(const JobReference& current,
                                  const std::optional<QString>& answer);

} // namespace velmora
