#pragma once

#include <QObject>

#include "platform/core/shell.h"

namespace velmora {

// Opens pages, files and folders in the desktop's own programs: through the
// desktop's opener (xdg-open) where there is one, whose exit status tells
// whether anything could open the item, else the way Qt's desktop services
// reach the desktop.
class DesktopShell : public Shell {
  public:
    bool OpenUrl(const QUrl& url, OpenFailed failed) override;
    bool OpenPath(const QString& path, OpenFailed failed) override;

  private:
    // The openers' watches; they go with the shell.
    QObject watches_;
};

} // namespace velmora
