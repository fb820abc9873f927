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
    void TellAsItShows(const QString& title, const std::function<QString()>& text, DialogIcon icon,
                       const std::function<void()>& shown) override;
    // Read when the box stayed at least kReadingMs.
    bool TellRead(const QString& title, const QString& text, DialogIcon icon) override;

    // Less than this between a box's showing and its answer, and a key typed
    // ahead answered it: nobody reads a box that fast.
    static constexpr qint64 kReadingMs = 500;

  private:
    DialogAnswer AskAsItShows(const QString& title, const std::function<QString()>& text,
                              DialogButtons buttons, DialogIcon icon,
                              const std::function<void()>& shown = {});
};

} // namespace velmora
