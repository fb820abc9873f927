#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The codes and rules behind the general options of the settings dialog;
// the option group's handlers apply them to the window.

// The main window's controls whose captions the Alt hot-key option changes.
enum class AltCaptionControl {
    cmdComplete,
    cmdSkip,
    cmdSave,
    cmdSpeedHigher,
    cmdSpeedLower,
    cmdNormalSpeed,
    cmdMoveToQueue,
    cmdUpdateFileList,
    cmdUpdateCompletedList,
    bConnect,
    cmdPlay,
    cmdStop,
    cmdRewind,
    cmdForward,
    mnuDocuments,
};
struct AltCaption {
    AltCaptionControl control;
    QString caption;
    bool operator==(const AltCaption&) const = default;
};
// Every control's caption with the option on (access keys) or off.
QList<AltCaption> AltCaptionsFor(bool altHotKeys);

// What the two menu-hiding modes leave shown. Each item is hidden while any
// mode that hides it is on, so turning one mode off keeps hidden what the
// other still hides.
struct ModeMenus {
    bool viewQueue = true;       // mnuViewQueue "Available"
    bool viewCompleted = true;   // mnuViewCompleted
    bool viewFtp = true;         // mnuViewFtp "Download"
    bool importWork = true;      // mnuImportWork
    bool streamWork = true;      // mnuStreamWork
    bool documents = true;       // mnuDocuments
    bool sendToAvailable = true; // cmdUploadTo(0)
    bool operator==(const ModeMenus&) const = default;
};
ModeMenus ModeMenusFor(bool documentRetrievalOnly, bool reviewOnly);

// The report format: the stored WordProcessorPath and the extension of the
// work reports.
enum class ReportFormat { Txt, Doc, Wpd };
struct ReportFormatCodes {
    QString wordProcessorPath; // "Notepad.exe", "Word", "Word Perfect"
    QString extension;         // ".txt", ".doc", ".wpd"
    bool operator==(const ReportFormatCodes&) const = default;
};
ReportFormatCodes CodesFor(ReportFormat format);
// The format a stored text names; none for any other text.
std::optional<ReportFormat> ReportFormatFor(const QString& wordProcessorPath);

// WorkWaitingAlertMode for the announcement box and the hidden Any/Priority
// choice: "A" or "P" while on, "1" or "0" while off.
QString AnnouncementModeFor(bool on, bool anySelected);

// FileInUseTestMode for "Bypass File Permissions".
QString FileInUseTestModeFor(bool bypass);

// A retention box's text: the number it begins with (blanks skipped, none
// giving 0), as plain decimal text.
QString RetentionDaysText(const QString& text);

} // namespace velmora
