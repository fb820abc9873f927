#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmora {

class Dialogs;
struct RunState;

// The line a ConversionErrorMarker gets for each recording that could not be
// deleted from its queue after a rejected conversion.
inline const QByteArray kConversionErrorMarkerLine =
    QByteArrayLiteral("\"Do Not Delete This File!\"\r\n");

// What the main window does when a rejected recording cannot leave its queue:
// the program ends, without any of the ordinary exit's steps.
class ConversionFailureHandler {
  public:
    virtual ~ConversionFailureHandler() = default;
    // Switches off tmrGetAllJobs and tmrWorkWaitingAlert, the two timers that
    // can start a sweep.
    virtual void StopSweepTimers() = 0;
    // Ends the program at once: no question, nothing saved.
    virtual void RequestImmediateExit() = 0;
};

// Folders under the program folder for a queue ("dS2Queue", "dssQueue"),
// without a trailing separator.
QString QueueFolderPath(const QString& queue);
QString ConversionBackupFolder(const QString& queue);
QString ConversionErrorFolder(const QString& queue);

// Whether a queue file must wait for a later sweep: the in-use test, and in
// every mode the hold test that guards moves and deletes. "Bypass" only
// stops refusing files that cannot be opened exclusively; a file another
// program holds or is still writing is never converted, moved or deleted.
bool IsQueueFileTaken(const QString& path, const QString& fileInUseTestMode);
// The same; `secondLookAtNs`: taken only until its second look (InUseLook's).
bool IsQueueFileTaken(const QString& path, const QString& fileInUseTestMode,
                      qint64* secondLookAtNs);
// Deletes a recording from its queue: clears its read-only attribute, then
// refuses when it is taken (IsQueueFileTaken), then deletes. False when the
// recording is still there.
bool RemoveQueueFile(const QString& path, const QString& fileInUseTestMode);
// Takes a rejected recording out of its queue: copies it into the queue's
// backup folder, verifies the copy, deletes the recording. When that fails it
// leaves a ConversionErrorMarker, tells the user and ends the program through
// the handler. importSubfolder names the DSS import sub-folder the recording
// lies in (empty for the queue folder itself). True when the recording is out
// of its queue; false when the program is ending (the caller returns at once).
bool HandleFailedConversion(const QString& queue, const QString& folder, const QString& name,
                            const QString& importSubfolder, RunState& state, Dialogs& dialogs,
                            ConversionFailureHandler& failure);

// Start-up: takes out one marked recording per queue (and one per DSS import
// sub-folder), its WAV and the marker, then removes the empty ConvErr folders.
void ClearConversionErrorFolders();

// Start-up: moves every DSS recording of the DSS queue whose WAV came out empty
// into Files/InQueue/UnplayableDSS, with a warning.
void QuarantineUnconvertedDss(Dialogs& dialogs);

} // namespace velmora
