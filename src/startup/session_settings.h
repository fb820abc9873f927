#pragma once

#include <QString>

namespace velmora {

class GeneralSettings;
class Shell;
class WorkstationView;
struct RunState;

// The transcriptionist's name from a login name: nothing when the login name
// has 25 characters or more (it does not fit the name buffer), else its
// first 15 characters kept to A-Z, a-z and 0-9, in that order (cut first,
// then filtered).
QString WindowsUserNameText(const QString& loginName);

// The name box's rule: while the text holds a character other than A-Z, a-z
// and 0-9 its last character is cut; an empty text becomes "Saved".
QString UserNameBoxText(QString text);

// Setting the name box's text (bound to PlayerUser): the box keeps it by the
// rule above and the transcriptionist's name follows it.
void SetUserNameBox(RunState& state, QString& playerUser, const QString& text);

// Makes the login name the transcriptionist's name when it has any allowed
// character, else keeps the saved name (playerUser); either way writes it
// back into the name box. The customer edition also shows it on the window.
void LoadWindowsUserName(RunState& state, QString& playerUser, const Shell& shell,
                         WorkstationView& view);

// The pedal, wind and list-view state back to its start values; the
// start-up and the settings reload share it.
void ResetPedalAndViewState(RunState& state);

// The OEM code of the settings row (a null field keeps the splash's code):
// "QRT" shows the OEM picture and label, "PlaceHolder" puts the day first in
// shown dates; the window's caption becomes the product title.
void ApplyOemBranding(RunState& state, const GeneralSettings& settings, WorkstationView& view);

// After the settings dialog closes: the eW2 and eU2 queue folders again, the
// pedal, pause, busy and list-view state reset (a started job stays started),
// the saved window position and the transcriptionist's name read again.
void ReloadSessionSettings(const QString& programFolder, RunState& state, GeneralSettings& settings,
                           const Shell& shell, WorkstationView& view);

} // namespace velmora
