#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The platform's folder dialog, starting at startFolder, over the active
// window; no value when the user cancelled.
std::optional<QString> ChooseFolderInDialog(const QString& title, const QString& startFolder);

} // namespace velmora
