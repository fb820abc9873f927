#pragma once

#include <QString>

namespace velmora {

class GeneralSettings;

// A slider's position for a number held as text: the text's leading number,
// rounded; a text without one gives 0. A stored value beyond the slider's
// range (an older scale, a hand-edited row) is held at the nearer end.
int SliderPosition(const QString& text, int low, int high);

// A mirror check box of a "Y"/"N" box shows ticked for exactly "Y".
bool MirrorTicked(const QString& flag);

// The new-work announcement as WorkWaitingAlertMode shows it.
struct AnnouncementShown {
    bool ticked = false;         // chkGeneralSettings(3)
    bool optionsEnabled = false; // the Any and Priority options
    bool anySelected = false;    // "Any", else "Priority"
    bool operator==(const AnnouncementShown&) const = default;
};
// "A": on, Any; "0": off, Priority; "1": off, Any; anything else, "P" and
// empty included: on, Priority.
AnnouncementShown ShowAnnouncementMode(const QString& mode);

// "Transpose F/R Foot Pedals" as SwapRewFwdPedalFlag shows it: "Y" (pedals in
// their places) clear with the left pedal "F"; any other text ticked with
// the left pedal "R".
struct TransposeShown {
    bool ticked = false;
    QChar leftLabel;
    QChar rightLabel;
    bool operator==(const TransposeShown&) const = default;
};
TransposeShown ShowTransposeFlag(const QString& flag);
// The code the transpose box writes back: "N" when ticked, "Y" when clear.
QString TransposeFlagFor(bool ticked);

// The caption of the first clipboard option, carrying the Reference heading.
QString CopyReferenceCaption(const QString& subjectHeading);

// Everything the settings dialog's activation shows of the stored codes,
// worked out in one place.
struct ShownSettings {
    bool alwaysOnTop = false;     // chkGeneralSettings(0) and the dialog on top
    bool minimizeOnPlay = false;  // chkGeneralSettings(1)
    bool autoQueue = false;       // chkGeneralSettings(2) and AutoQueueNext
    bool omitFileLengths = false; // chkGeneralSettings(4)
    bool autoImport = false;      // chkAutoImportMode
    bool monthFirst = false;      // optMMDDYYYY selected, else optDDMMYYYY
    AnnouncementShown announcement;
    bool autoRefresh = false; // chkAutoRefreshMode
    bool skipBegEnd = false;
    TransposeShown transpose;
    bool audioPrompts = false;
    bool accelerateWind = false;
    int autoPreview = 0;   // sliderAutoPreview, 0 to 15
    int autoBackspace = 0; // sliderABS, 0 to 9
    int windIncrement = 0; // sliderWindIncrement, 0 to 60
    int promptVolume = 0;  // sldPromptVol, 0 to 100
    QString copyReferenceCaption;
    bool operator==(const ShownSettings&) const = default;
};
ShownSettings ShowStoredSettings(const GeneralSettings& settings, bool omitFileLengths);

} // namespace velmora
