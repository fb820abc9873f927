#pragma once

#include "platform/core/dialogs.h"

namespace velmora {

// The real boxes, as QMessageBox, QInputDialog and QFileDialog.
class QtDialogs : public Dialogs {
  public:
    DialogAnswer Ask(const QString& title, const QString& text, DialogButtons buttons,
                     DialogIcon icon) override;
    std::optional<QString> Input(const QString& title, const QString& prompt,
                                 const QString& defaultText, int maxLength) override;
    QString OpenFileName(const QString& title, const QString& startFolder) override;
};

} // namespace velmora
