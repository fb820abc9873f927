#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace velmora {

class Clock;
struct RunState;

// The events that raise an alert; Play, Send To and Copy To never do.
enum class AlertEvent { Completed, Save, Skip, Download, Import, Stream };

// The thirteen texts of an alert, in the order of the line's items.
struct EmailAlertTexts {
    QString File; // the file the alert is about; a full path for IMPORT and STREAM
    QString ToName;
    QString ToAddress;
    QString CcName;
    QString CcAddress;
    QString Cc1Name;
    QString Cc1Address;
    QString Subject;
    QString LengthText; // "HH:MM:SS"
    QString Spare10;
    QString Event; // the event word; the line carries the event line built from it
    QString Spare12;
    QString Spare13;
};

// The alert program's pending folder, fixed; this program never creates it.
QString EmailAlertFolder();

// "Velmora Alert for <user> File <file> on MM DD YYYY at hh mm ss.txt": the
// file is reduced to its name without folder, and in both texts the
// characters that no file name may hold become "-". A long file part is cut
// so that the name fits in 255 bytes.
QString EmailAlertFileName(const QString& user, const QString& file, const QDateTime& now);

// Alert records for the alert program: one line per alert, appended to a
// file in its pending folder. Reads the alert settings from the run state at
// each call.
class EmailAlerts {
  public:
    EmailAlerts(const RunState& state, const Clock& clock);

    // Applies the gates (the alert program present at start-up, the event's
    // priority-only setting, at least one address) and appends the line.
    // Returns the line written, CR LF included; empty when a gate stopped the
    // alert or the file could not be written. Renames nothing.
    QByteArray QueueEmailAlert(const EmailAlertTexts& texts) const;

    // What each event's caller does: nothing unless the event's alert setting
    // is on, else the alert with the recipients and subject of the run state.
    // file and lengthText are the event's own file and its play length.
    QByteArray QueueEventAlert(AlertEvent event, const QString& file,
                               const QString& lengthText) const;

  private:
    bool PassesPriorityOnly(const EmailAlertTexts& texts, const QDateTime& now) const;

    const RunState& state_;
    const Clock& clock_;
};

} // namespace velmora
