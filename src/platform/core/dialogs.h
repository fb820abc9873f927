#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

enum class DialogButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class DialogIcon { None, Information, Question, Warning, Critical };
enum class DialogAnswer { Ok, Cancel, Yes, No, Retry };

// Every message box, question and input box of the program goes through
// here, so that tests can answer them.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual DialogAnswer Ask(const QString& title, const QString& text, DialogButtons buttons,
                             DialogIcon icon) = 0;
    // An input box taking at most maxLength characters (0: any number); no
    // value when the user cancelled.
    virtual std::optional<QString> Input(const QString& title, const QString& prompt,
                                         const QString& defaultText, int maxLength) = 0;
    // A file-open dialog offering every file, opening in the start folder:
    // the chosen file's full path, or an empty text when the user cancelled.
    // Where there is no such dialog the choice is cancelled.
    virtual QString OpenFileName(const QString& title, const QString& startFolder) {
        (void)title;
        (void)startFolder;
        return QString();
    }

    // A notice with an OK button.
    void Tell(const QString& title, const QString& text,
              DialogIcon icon = DialogIcon::Information) {
        Ask(title, text, DialogButtons::Ok, icon);
    }
    // A notice whose words are settled only as it is about to show: `text`
    // is asked for once everything else of the box is ready, so that what
    // it says still holds when the user sees it; `shown`, when given, is
    // called as soon as the box shows (before the user answers it).
    virtual void TellAsItShows(const QString& title, const std::function<QString()>& text,
                               DialogIcon icon = DialogIcon::Information,
                               const std::function<void()>& shown = {}) {
        // Told here without waiting for anyone: shown once told.
        Tell(title, text(), icon);
        if (shown) shown();
    }
    // A notice told once, that the user must have read: false when it was
    // answered too soon after it showed to have been read (a key typed
    // ahead closed it), and is to be told again.
    virtual bool TellRead(const QString& title, const QString& text,
                          DialogIcon icon = DialogIcon::Information) {
        Tell(title, text, icon);
        return true;
    }
};

} // namespace velmora
