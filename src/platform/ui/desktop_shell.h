#pragma once

#include "platform/core/shell.h"

namespace velmora {

// Opens pages, files and folders in the desktop's default programs.
class DesktopShell : public Shell {
  public:
    bool OpenUrl(const QUrl& url) override;
    bool OpenPath(const QString& path) override;
};

} // namespace velmora
