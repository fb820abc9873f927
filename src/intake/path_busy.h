#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

class Dialogs;

// The Path Busy box: the folder that is busy named, and what to do.
void TellPathBusy(Dialogs& dialogs, const QString& productTitle, const QString& folder);

// True when the folder answered the question asked before a step touches
// it; otherwise the Path Busy box names it, and the step is to do nothing.
// With `failurePasses`, a share that answered at once with its failure
// (FolderAnswer's `failed`) passes: the step tells it itself.
bool AnswersOrTellBusy(Dialogs& dialogs, const QString& productTitle, const QStringList& folders,
                       bool failurePasses = false);

// True when `folder` is, or lies in, one of `told` (folders told busy at
// start) and still does not answer: the box is not shown again.
bool ToldSilentAtStart(const QStringList& told, const QString& folder);

} // namespace velmora
