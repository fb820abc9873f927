/*
 * Writes one record line for a job event into each of up to four report folders. The play, finish,
 * transfer and arrival writers only choose the event word and the texts of items 5, 9 and 10;
 * WriteStatusRecord builds the name and the line and does the writing. The result is the number of
 * folders that took the line, so 0 covers both nothing to do and every write failed.
 */
#include "jobs/status_record.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

#include "jobs/record_line.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"

namespace velmora {

namespace {

// The width is a minimum: 7 in width 2 gives "07", while a longer number is not cut.
QString Digits(int n, int width) {
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

QString DateDigits(const QDate& d) {
    return Digits(d.year(), 4) + Digits(d.month(), 2) + Digits(d.day(), 2);
}

QString TimeDigits(const QTime& t) {
    return Digits(t.hour(), 2) + Digits(t.minute(), 2) + Digits(t.second(), 2);
}

QString FinishWord(FinishEvent event) {
    switch (event) {
    case FinishEvent::Completed:
        return QStringLiteral("COMPLETED");
    case FinishEvent::Save:
        return QStringLiteral("SAVE");
    case FinishEvent::Skip:
        break;
    }
    return QStringLiteral("SKIP");
}

QString TransferWord(TransferEvent event) {
    return event == TransferEvent::SendTo ? QStringLiteral("SEND TO") : QStringLiteral("COPY TO");
}

QString ArrivalWord(ArrivalEvent event) {
    switch (event) {
    case ArrivalEvent::Download:
        return QStringLiteral("DOWNLOAD");
    case ArrivalEvent::Stream:
        return QStringLiteral("STREAM");
    case ArrivalEvent::Import:
        break;
    }
    return QStringLiteral("IMPORT");
}

// Two different fixed texts: with a blank for PLAY, without for the others.
const QString kPlayStatus = QStringLiteral("Secondary Status");
const QString kOtherStatus = QStringLiteral("SecondaryStatus");
// These two texts fill items 9 and 10 for events without a position, PLAY and the transfers;
// arrivals leave both items empty.
const QString kNoPosition = QStringLiteral("FilePosition");
const QString kNoPercentage = QStringLiteral("FilePercentage");

} // namespace

QString StatusRecordFileName(const QDateTime& now) {
    // Tenths of a second since midnight, 0 to 863999, the rest dropped: 01:00:00.250 gives 36002.
    // Records made within the same tenth share a name and are appended to one file.
    const int tenths = now.time().msecsSinceStartOfDay() / 100;
    return DateDigits(now.date()) + TimeDigits(now.time()) + QLatin1Char(' ') +
           QString::number(tenths) + QStringLiteral(" VM.txt");
}

// A maximum of 0 or less gives "0%", which also avoids a division by zero, and a negative value
// counts as 0. A value above the maximum is not capped: 150 of 100 gives "150%".
QString PlayedPercentage(int sliderValue, int sliderMaximum) {
    // Whole numbers, so 29 of 100 is 29% and not 28.999...
    const qint64 percent =
        sliderMaximum > 0 ? qint64(qMax(sliderValue, 0)) * 100 / sliderMaximum : 0;
    return QString::number(percent) + QLatin1Char('%');
}

StatusRecords::StatusRecords(const RunState& state, const Clock& clock)
    : state_(state), clock_(clock) {}

// The numbers in item5, item9 and item10 are places in the line, counted from one.
int StatusRecords::WriteStatusRecord(const QString& file, const QString& lengthText,
                                     const QString& event, const QString& item5,
                                     const QString& item9, const QString& item10) const {
    const std::array<QString, 4> folders = {state_.StatusReportFolder1, state_.StatusReportFolder2,
                                            state_.StatusReportFolder3, state_.StatusReportFolder4};
    // A path that ends in a separator has no name left, and nothing is written for it.
    const QString name = RecordBaseName(file);
    if (name.isEmpty()) return 0;
    if (std::all_of(folders.begin(), folders.end(), [](const QString& f) { return f.isEmpty(); }))
        return 0;

    // One reading of the clock: every folder gets the same name and line.
    const QDateTime now = clock_.Now();
    const QString fileName = StatusRecordFileName(now);
    // The order is the format. An item added or dropped in the middle would shift all that follow,
    // so new data belongs in the spare places at the end.
    const QByteArray line =
        RecordLine({QStringLiteral("VM"), name, lengthText, event, item5,
                    state_.StatusReportTransName, DateDigits(now.date()), TimeDigits(now.time()),
                    item9, item10, QString::number(state_.StatusReportTimeOffset),
                    QStringLiteral("Spare2"), QStringLiteral("Spare3")});

    int written = 0;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        // A missing folder (an unreachable share) is skipped, never created.
        const QString mapped = Paths::MapStoredPath(folder);
        if (!QFileInfo(mapped).isDir()) continue;
        // A failed write does not stop the loop; the other folders still get their copy, and the
        // caller learns only the count.
        if (AppendRecordLine(Paths::Join(mapped, fileName), line)) ++written;
    }
    return written;
}

int StatusRecords::WritePlayRecord(const QString& file, const QString& lengthText) const {
    return WriteStatusRecord(file, lengthText, QStringLiteral("PLAY"), kPlayStatus, kNoPosition,
                             kNoPercentage);
}

// The position text goes out as given, while the percentage is worked out here from the slider, so
// the caller must pass values of the same moment.
int StatusRecords::WriteFinishRecord(FinishEvent event, const QString& file,
                                     const QString& lengthText, const QString& positionText,
                                     int sliderValue, int sliderMaximum) const {
    return WriteStatusRecord(file, lengthText, FinishWord(event), kOtherStatus, positionText,
                             PlayedPercentage(sliderValue, sliderMaximum));
}

// The destination takes item 5, where the other events carry their fixed status text.
int StatusRecords::WriteTransferRecord(TransferEvent event, const QString& file,
                                       const QString& lengthText,
                                       const QString& destination) const {
    return WriteStatusRecord(file, lengthText, TransferWord(event), destination, kNoPosition,
                             kNoPercentage);
}

int StatusRecords::WriteArrivalRecord(ArrivalEvent event, const QString& file,
                                      const QString& lengthText) const {
    // The empty texts still go out as "", so the time offset stays item 11.
    return WriteStatusRecord(file, lengthText, ArrivalWord(event), kOtherStatus, QString(),
                             QString());
}

} // namespace velmora
