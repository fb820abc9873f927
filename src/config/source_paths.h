#pragma once

#include <QString>

namespace velmora {

// The four dictation sources and the documents folder as the DICTATION
// SOURCE page edits them. Sources are numbered 1 to 4.

// True when the path names the program folder: both cleaned, a stored drive
// letter mapped, compared without letter case and with or without a closing
// separator. The program folder is never a dictation source nor the
// documents folder: the intake sweep would move the program's own files.
bool IsProgramFolder(const QString& path, const QString& programFolder);

// True when the text names an existing folder (a stored drive letter
// mapped); any other text, malformed or empty, is missing.
bool SourceFolderExists(const QString& path);

// The path a source takes while none is set, and the one a refused path is
// reset to (the InQueue folder, for Source 2 too).
QString DefaultSourcePath(int source, const QString& programFolder);
QString ProgramInQueuePath(const QString& programFolder);
QString DefaultSourceDescription(int source);
QString DefaultDocumentPath(const QString& programFolder);
// The tooltip of a source's "Default" button. It names the default as the
// settings store it ("C:\..."), which maps to this program's own folder.
QString DefaultSourceTip(int source);

// The check of a path box after each change: the text the box ends with,
// whether the program folder was refused on the way (the refusal is told
// once), and whether the final folder exists (the box's colour, FolderFound).
struct PathCheck {
    QString text;
    bool refused = false;
    bool found = false;
    bool operator==(const PathCheck&) const = default;
};
PathCheck CheckSourcePath(int source, const QString& typed, const QString& programFolder);
PathCheck CheckDocumentPath(const QString& typed, const QString& programFolder);

// The refusal's text; the titles are "Velmora - Dictation File Paths" and
// "Velmora - Document Path".
QString ProgramFolderRefusal(const QString& programFolder);

} // namespace velmora
