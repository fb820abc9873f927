/*
 * Turns a job event into one record line in the alert program's pending folder. QueueEventAlert
 * tests the event's own setting, fills in the recipients and subject from the run state and passes
 * the texts to QueueEmailAlert, which applies the remaining gates, builds the line and appends it.
 * Both end with an empty result as soon as a gate or the write fails. The run state and the clock
 * are held by reference, so they must outlive the object.
 */
#include "jobs/email_alert.h"

#include <QFile>

#include "intake/demographic_name.h"
#include "jobs/record_line.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"

namespace velmora {

namespace {

// Counted in encoded bytes, not characters: an accented letter can take two of them.
constexpr qsizetype kMaxNameBytes = 255;

QString Two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A text as part of a file name: no folder separators, no characters that
// the alert program's system refuses in a name, no control characters.
QString NamePart(const QString& text) {
    // Each refused character gives one "-", so "A/B: C" becomes "A-B- C"; two different texts can
    // end up alike.
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'-';
    }
    return out;
}

// Takes both halves of a surrogate pair at once, since a half left behind could not be encoded
// properly in the file name.
void ChopOneCharacter(QString& text) {
    const qsizetype n = text.size();
    const bool pair = n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate();
    text.chop(pair ? 2 : 1);
}

// PassesPriorityOnly compares against these same words. A word changed here alone would no longer
// match there, and its priority-only setting would have no effect.
QString EventWord(AlertEvent event) {
    switch (event) {
    case AlertEvent::Completed:
        return QStringLiteral("COMPLETED");
    case AlertEvent::Save:
        return QStringLiteral("SAVE");
    case AlertEvent::Skip:
        return QStringLiteral("SKIP");
    case AlertEvent::Download:
        return QStringLiteral("DOWNLOAD");
    case AlertEvent::Import:
        return QStringLiteral("IMPORT");
    case AlertEvent::Stream:
        break;
    }
    // Returning after the switch, without a default case, lets a compiler warn about an event
    // added later; until it gets a case of its own it would count as STREAM.
    return QStringLiteral("STREAM");
}

bool AlertSettingOn(const RunState& s, AlertEvent event) {
    switch (event) {
    case AlertEvent::Completed:
        return s.AlertOnCompleted;
    case AlertEvent::Save:
        return s.AlertOnSave;
    case AlertEvent::Skip:
        return s.AlertOnSkip;
    case AlertEvent::Download:
        return s.AlertOnDownload;
    case AlertEvent::Import:
        return s.AlertOnImport;
    case AlertEvent::Stream:
        break;
    }
    return s.AlertOnStream;
}

} // namespace

QString EmailAlertFolder() {
    return Paths::MapStoredPath(QStringLiteral("c:\\Kelmor\\Clarivost\\Pending Email\\Velmora"));
}

// Two alerts for the same user and file within one second get the same name; both lines then stand
// in one file, since the write appends.
QString EmailAlertFileName(const QString& user, const QString& file, const QDateTime& now) {
    const QDate d = now.date();
    const QTime t = now.time();
    const QString head =
        QStringLiteral("Velmora Alert for ") + NamePart(user) + QStringLiteral(" File ");
    const QString tail =
        QStringLiteral(" on ") + Two(d.month()) + QLatin1Char(' ') + Two(d.day()) +
        QLatin1Char(' ') + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) +
        QStringLiteral(" at ") + Two(t.hour()) + QLatin1Char(' ') + Two(t.minute()) +
        QLatin1Char(' ') + Two(t.second()) + QStringLiteral(".txt");
    // A dictation name may use all 255 bytes of a name by itself.
    QString part = NamePart(RecordBaseName(file));
    // Only the file part gives way; the user and the time stay whole. The fixed texts and the time
    // take 54 bytes, so a user of 6 bytes leaves 195 for the file part. The loop ends at the
    // latest when that part is empty.
    while (!part.isEmpty() && QFile::encodeName(head + part + tail).size() > kMaxNameBytes)
        ChopOneCharacter(part);
    return head + part + tail;
}

EmailAlerts::EmailAlerts(const RunState& state, const Clock& clock)
    : state_(state), clock_(clock) {}

// True lets the alert go on. The choice hangs on the event word in the texts, not on an
// AlertEvent.
bool EmailAlerts::PassesPriorityOnly(const EmailAlertTexts& texts, const QDateTime& now) const {
    const QString& event = texts.Event;
    // Letter case counts in the ending: "x P_.wav" passes, "x P_.WAV" does not.
    if (event == QLatin1String("IMPORT") || event == QLatin1String("STREAM")) {
        const bool on = event == QLatin1String("IMPORT") ? state_.AlertOnImportPriorityOnly
                                                         : state_.AlertOnStreamPriorityOnly;
        // A media file's path is no dictation name: only its ending tells.
        return !on || texts.File.endsWith(QLatin1String(" P_.wav"), Qt::CaseSensitive);
    }
    // Stays false for a word that matches none below, so such an alert is not held back by
    // priority.
    bool on = false;
    if (event == QLatin1String("COMPLETED"))
        on = state_.AlertOnCompletedPriorityOnly;
    else if (event == QLatin1String("SAVE"))
        on = state_.AlertOnSavePriorityOnly;
    else if (event == QLatin1String("SKIP"))
        on = state_.AlertOnSkipPriorityOnly;
    else if (event == QLatin1String("DOWNLOAD"))
        on = state_.AlertOnDownloadPriorityOnly;
    // With the setting off the name is not looked at, so even one that does not parse raises its
    // alert.
    if (!on) return true;
    // The side-effect-free parse: a name from a server or a path must never
    // lead to a rename. A text with a folder in it is no bare file name.
    if (texts.File.contains(QLatin1Char('/')) || texts.File.contains(QLatin1Char('\\')))
        return false;
    const DemographicParse parse =
        ParseDemographicName(texts.File, state_.DateOrder, state_.TranscriptionistName, now);
    // A name that does not parse as it stands counts as not urgent and raises no alert here.
    return parse.Outcome == ParseOutcome::Ok && parse.Fields.Priority == QLatin1String("P");
}

QByteArray EmailAlerts::QueueEmailAlert(const EmailAlertTexts& texts) const {
    if (!state_.AlertProgramPresent) return {};
    // One reading serves the parse, the file name and the event line, so they cannot disagree when
    // a minute or a day turns.
    const QDateTime now = clock_.Now();
    if (!PassesPriorityOnly(texts, now)) return {};
    // Names and a subject alone reach nobody.
    if (texts.ToAddress.isEmpty() && texts.CcAddress.isEmpty() && texts.Cc1Address.isEmpty())
        return {};

    const QDate d = now.date();
    const QTime t = now.time();
    // The year keeps its last two digits, 2031 giving 31, and the seconds are left out, unlike in
    // the file name.
    const QString eventLine = texts.Event + QStringLiteral(" (") + state_.TranscriptionistName +
                              QStringLiteral(") ") + Two(d.month()) + QLatin1Char('/') +
                              Two(d.day()) + QLatin1Char('/') + Two(d.year() % 100) +
                              QLatin1Char(' ') + Two(t.hour()) + QLatin1Char(':') + Two(t.minute());
    // The reader can tell items only by position: empty texts, the spares included, still go out
    // as "" and hold their places. The event line takes the place of the bare event word as item
    // 11.
    const QByteArray line =
        RecordLine({texts.File, texts.ToName, texts.ToAddress, texts.CcName, texts.CcAddress,
                    texts.Cc1Name, texts.Cc1Address, texts.Subject, texts.LengthText, texts.Spare10,
                    eventLine, texts.Spare12, texts.Spare13});
    // The line carries texts.File as given, folder included; the file name takes only its last
    // part.
    const QString path = Paths::Join(
        EmailAlertFolder(), EmailAlertFileName(state_.TranscriptionistName, texts.File, now));
    // A missing pending folder means the alert is dropped: open never makes it.
    if (!AppendRecordLine(path, line)) return {};
    return line;
}

QByteArray EmailAlerts::QueueEventAlert(AlertEvent event, const QString& file,
                                        const QString& lengthText) const {
    if (!AlertSettingOn(state_, event)) return {};
    EmailAlertTexts texts;
    texts.File = file;
    texts.ToName = state_.AlertToName;
    texts.ToAddress = state_.AlertToAddress;
    texts.CcName = state_.AlertCcName;
    texts.CcAddress = state_.AlertCcAddress;
    texts.Cc1Name = state_.AlertCc1Name;
    texts.Cc1Address = state_.AlertCc1Address;
    texts.Subject = state_.AlertSubject;
    texts.LengthText = lengthText;
    texts.Event = EventWord(event);
    return QueueEmailAlert(texts);
}

} // namespace velmora
