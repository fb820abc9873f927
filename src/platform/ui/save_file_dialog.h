#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace velmora {

// What the save dialog shows: its title, the extension added to a name
// without one ("bmp"), the file filter, the folder it opens in and the
// proposed file name.
struct SaveFileRequest {
    QString title;
    QString defaultSuffix;
    QString filter;
    QString folder;
    QString fileName;
};

// The file dialog in save mode; the full path the user chose, none when
// cancelled. Choosing an existing file asks before it is taken.
std::optional<QString> AskSaveFileName(QWidget* parent, const SaveFileRequest& request);

} // namespace velmora
