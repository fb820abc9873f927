#pragma once

#include "platform/core/dialogs.h"

#include <cstdio>

namespace velmora {

// True when a window can be shown: a display to draw on, or a Qt platform
// named for this run.
bool HasDisplay();

// The boxes of a bootstrap started where no window can be shown: each is
// written to the terminal, notices to the output and warnings to the error
// output. Nobody can answer, so a question gets its cautious answer (Cancel
// or No) and an input box none.
class TerminalDialogs : public Dialogs {
  public:
    TerminalDialogs(FILE* out = stdout, FILE* err = stderr) : out_(out), err_(err) {}

    DialogAnswer Ask(const QString& title, const QString& text, DialogButtons buttons,
                     DialogIcon icon) override;
    std::optional<QString> Input(const QString& title, const QString& prompt,
                                 const QString& defaultText, int maxLength) override;

  private:
    FILE* out_;
    FILE* err_;
};

} // namespace velmora
