/*
 * Turns the general options' switches into captions, menu visibilities and stored codes. Each
 * function works from its arguments alone, keeps no state and touches no window, so the calls may
 * come in any order. The report format runs both ways: ReportFormatFor searches the codes that
 * CodesFor gives, so a changed code counts in both directions.
 */
#include "config/general_options.h"

#include "platform/core/number_text.h"

namespace velmora {

QList<AltCaption> AltCaptionsFor(bool on) {
    struct Row {
        AltCaptionControl control;
        const char* ticked;
        const char* unticked;
    };
    using C = AltCaptionControl;
    // The ampersand marks the access key, and apart from it both columns spell the same caption.
    // The two Refresh rows share one key.
    static const Row rows[] = {
        {C::cmdComplete, "&Completed", "Completed"},
        {C::cmdSkip, "S&kip", "Skip"},
        {C::cmdSave, "S&ave", "Save"},
        {C::cmdSpeedHigher, "&+", "+"},
        {C::cmdSpeedLower, "&-", "-"},
        {C::cmdNormalSpeed, "&^", "^"},
        {C::cmdMoveToQueue, "&Move to AVAILABLE", "Move to AVAILABLE"},
        {C::cmdUpdateFileList, "&Refresh", "Refresh"},
        {C::cmdUpdateCompletedList, "&Refresh", "Refresh"},
        {C::bConnect, "C&onnect", "Connect"},
        {C::cmdPlay, "&Play", "Play"},
        {C::cmdStop, "&Stop", "Stop"},
        {C::cmdRewind, "&<", "<"},
        {C::cmdForward, "&>", ">"},
        {C::mnuDocuments, "Docume&nts", "Documents"},
    };
    QList<AltCaption> captions;
    for (const Row& r : rows)
        captions.append({r.control, QString::fromLatin1(on ? r.ticked : r.unticked)});
    return captions;
}

ModeMenus ModeMenusFor(bool documentRetrievalOnly, bool reviewOnly) {
    ModeMenus m;
    m.viewQueue = !documentRetrievalOnly;
    m.viewCompleted = !documentRetrievalOnly && !reviewOnly;
    // Importing and streaming follow the completed view, so either mode hides all three.
    m.importWork = m.viewCompleted;
    m.streamWork = m.viewCompleted;
    m.viewFtp = !reviewOnly;
    m.documents = !reviewOnly;
    m.sendToAvailable = !reviewOnly;
    return m;
}

ReportFormatCodes CodesFor(ReportFormat format) {
    switch (format) {
    case ReportFormat::Doc:
        return {QStringLiteral("Word"), QStringLiteral(".doc")};
    case ReportFormat::Wpd:
        return {QStringLiteral("Word Perfect"), QStringLiteral(".wpd")};
    case ReportFormat::Txt:
        break;
    }
    // Txt lands here, and so would a value outside the enumeration.
    return {QStringLiteral("Notepad.exe"), QStringLiteral(".txt")};
}

std::optional<ReportFormat> ReportFormatFor(const QString& text) {
    // The comparison is exact, letter case included: "Word" gives Doc, "word" gives none.
    for (ReportFormat f : {ReportFormat::Txt, ReportFormat::Doc, ReportFormat::Wpd})
        if (CodesFor(f).wordProcessorPath == text) return f;
    return std::nullopt;
}

QString AnnouncementModeFor(bool on, bool anySelected) {
    // The Any/Priority choice survives in the code while the option is off: Any is "A" when on and
    // "1" when off.
    if (on) return anySelected ? QStringLiteral("A") : QStringLiteral("P");
    return anySelected ? QStringLiteral("1") : QStringLiteral("0");
}

QString FileInUseTestModeFor(bool bypass) {
    return bypass ? QStringLiteral("Bypass") : QStringLiteral("Standard");
}

QString RetentionDaysText(const QString& text) {
    // The g format drops closing zeros, so 30.50 becomes "30.5".
    return QString::number(LeadingNumber(text), 'g', 15);
}

} // namespace velmora
