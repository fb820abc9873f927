#pragma once

#include "platform/core/dialogs.h"
#include "platform/core/shell.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace velmora::test {

// Answers message boxes from a script and records every box shown. A box
// with no scripted answer left fails the test.
class ScriptedDialogs : public Dialogs {
  public:
    struct Shown {
        QString title;
        QString text;
        DialogButtons buttons;
        DialogIcon icon;
        // An input box's most characters (0: any number).
        int maxLength = 0;
    };

    // Queues the answer to the next box.
    void Answer(DialogAnswer answer) { answers_.append(answer); }
    // Queues the answer to the next input box (no value: Cancel).
    void AnswerInput(std::optional<QString> text) { inputs_.append(text); }
    // Queues the answer to the next file dialog (empty: Cancel).
    void AnswerFile(const QString& path) { files_.append(path); }
    // Plain notices (OK only) need no scripted answer.
    void SetNoticesNeedNoAnswer(bool on) { noticesFree_ = on; }
    // The next `count` notices that must be read are closed unread, as by a
    // key typed ahead.
    void CloseUnread(int count) { unread_ += count; }

    DialogAnswer Ask(const QString& title, const QString& text, DialogButtons buttons,
                     DialogIcon icon) override;
    // The answer as the box holds it: cut to the box's most characters.
    std::optional<QString> Input(const QString& title, const QString& prompt,
                                 const QString& defaultText, int maxLength) override;
    QString OpenFileName(const QString& title, const QString& startFolder) override;
    bool TellRead(const QString& title, const QString& text, DialogIcon icon) override {
        Tell(title, text, icon);
        if (unread_ == 0) return true;
        --unread_;
        return false;
    }
    // What happens while a notice settled as it shows is being made (before
    // its words are asked for), and once it has shown (after the caller was
    // told so): as a slow computer leaves the user time for.
    void TellAsItShows(const QString& title, const std::function<QString()>& text, DialogIcon icon,
                       const std::function<void()>& shown) override {
        if (whileMade) whileMade();
        Tell(title, text(), icon);
        if (shown) shown();
        if (onceShown) onceShown();
    }
    std::function<void()> whileMade;
    std::function<void()> onceShown;

    const QList<Shown>& shown() const { return shown_; }
    // The file dialogs shown: their titles and start folders.
    struct FileDialog {
        QString title;
        QString startFolder;
    };
    const QList<FileDialog>& fileDialogs() const { return fileDialogs_; }
    int remainingAnswers() const { return int(answers_.size()); }

  private:
    QList<DialogAnswer> answers_;
    QList<std::optional<QString>> inputs_;
    QList<Shown> shown_;
    QStringList files_;
    QList<FileDialog> fileDialogs_;
    bool noticesFree_ = true;
    int unread_ = 0;
};

// Records what the program asks of the desktop instead of doing it.
class RecordingShell : public Shell {
  public:
    bool OpenUrl(const QUrl& url, OpenFailed failed) override;
    bool OpenPath(const QString& path, OpenFailed failed) override;
    // Records the start; no process runs, so the number is 0 (not known).
    bool StartProgram(const QString& program, const QStringList& args,
                      const QString& workingDir = QString(), qint64* pid = nullptr,
                      StartMode mode = StartMode::Detached) override;
    QString UserName() const override { return userName; }

    QList<QUrl> openedUrls;
    QStringList openedPaths;
    struct Started {
        QString program;
        QStringList args;
        QString workingDir;
    };
    QList<Started> started;
    bool startSucceeds = true;
    // Runs after each start that succeeds: what the started program would do
    // at once.
    std::function<void(const Started&)> onStart;
    // False: a desktop with no program to open pages, files or folders.
    bool opens = true;
    // An opener that starts and then says it could not open the item: its
    // failure is told once the event loop turns.
    bool failsLater = false;
    QString userName = QStringLiteral("tester");
};

} // namespace velmora::test
