/*
 * Stands in for message boxes when no window can be shown: the text is printed at once and the
 * answer follows from the button set alone, so no call waits for input.
 */
#include "bootstrap/common/terminal_dialogs.h"

#include <QtGlobal>

namespace velmora {

bool HasDisplay() {
    // A variable that is set but empty counts as unset.
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

DialogAnswer TerminalDialogs::Ask(const QString& title, const QString& text, DialogButtons buttons,
                                  DialogIcon icon) {
    FILE* to = icon == DialogIcon::Warning || icon == DialogIcon::Critical ? err_ : out_;
    // The boxes' texts carry Windows line ends.
    QString shown = text;
    // "a\r\nb" is printed as "a\nb".
    shown.replace(QStringLiteral("\r"), QString());
    std::fprintf(to, "%s\n%s\n", qPrintable(title), qPrintable(shown));
    // Output to a pipe or file is buffered, so without the flush the text could appear late.
    std::fflush(to);
    switch (buttons) {
    case DialogButtons::Ok:
        return DialogAnswer::Ok;
    case DialogButtons::OkCancel:
    case DialogButtons::RetryCancel:
        return DialogAnswer::Cancel;
    case DialogButtons::YesNo:
    case DialogButtons::YesNoCancel:
        return DialogAnswer::No;
    }
    return DialogAnswer::Cancel;
}

std::optional<QString> TerminalDialogs::Input(const QString& title, const QString& prompt,
                                              const QString&, int) {
    // The returned Cancel is dropped; nullopt, unlike an empty string, means no input.
    Ask(title, prompt, DialogButtons::OkCancel, DialogIcon::Question);
    return std::nullopt;
}

} // namespace velmora
