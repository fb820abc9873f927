#pragma once

#include <QDateTime>
#include <QString>

namespace velmora {

class Clock;
struct RunState;

// The events of the reporting program, grouped by what they put into the
// secondary status, position and percentage items.
enum class FinishEvent { Completed, Save, Skip };
enum class TransferEvent { SendTo, CopyTo };
enum class ArrivalEvent { Download, Stream, Import };

// "<YYYYMMDDhhmmss> <tenths since midnight> VM.txt" for that moment.
QString StatusRecordFileName(const QDateTime& now);

// The played part of the position slider, "37%": the whole percent of value
// to maximum ("0%" for a slider without length).
QString PlayedPercentage(int sliderValue, int sliderMaximum);

// Status records for the reporting program: one line per job event, appended
// to a file named by the time in each configured status folder that exists.
// Reads the status settings from the run state at each call, so a change in
// the settings dialog counts at once.
class StatusRecords {
  public:
    StatusRecords(const RunState& state, const Clock& clock);

    // Returns how many folders received the line; nothing is ever reported
    // otherwise. Writes nothing when no folder is set or the file is empty.
    // The file is reduced to its name without folder.
    int WriteStatusRecord(const QString& file, const QString& lengthText, const QString& event,
                          const QString& item5, const QString& item9, const QString& item10) const;

    // The event table: the only routes the job actions take.
    // PLAY, on the first Play of a dictation once playback has started.
    int WritePlayRecord(const QString& file, const QString& lengthText) const;
    // COMPLETED, SAVE, SKIP: the position label's text and the slider as it
    // stands when the action began.
    int WriteFinishRecord(FinishEvent event, const QString& file, const QString& lengthText,
                          const QString& positionText, int sliderValue, int sliderMaximum) const;
    // SEND TO, COPY TO: the destination folder's name.
    int WriteTransferRecord(TransferEvent event, const QString& file, const QString& lengthText,
                            const QString& destination) const;
    // DOWNLOAD, STREAM, IMPORT: the downloaded, streamed or imported file
    // itself and its length, not the dictation selected in the lists.
    int WriteArrivalRecord(ArrivalEvent event, const QString& file,
                           const QString& lengthText) const;

  private:
    const RunState& state_;
    const Clock& clock_;
};

} // namespace velmora
