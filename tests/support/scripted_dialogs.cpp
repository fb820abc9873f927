/*
 * Stands in for the user and the desktop in tests. Each dialog call is recorded first, then takes
 * the oldest queued answer of its kind; with none left it usually fails the test and returns a
 * declining answer. Shell calls are recorded and report the outcome the test has set.
 */
#include "support/scripted_dialogs.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace velmora::test {

DialogAnswer ScriptedDialogs::Ask(const QString& title, const QString& text, DialogButtons buttons,
                                  DialogIcon icon) {
    shown_.append({title, text, buttons, icon});
    // A queued answer goes to the next box even if that is a plain notice, so queue answers in the
    // order the boxes appear.
    if (buttons == DialogButtons::Ok && noticesFree_ && answers_.isEmpty()) return DialogAnswer::Ok;
    if (answers_.isEmpty()) {
        ADD_FAILURE() << "unexpected message box: " << title.toStdString() << ": "
                      << text.toStdString();
        switch (buttons) {
        case DialogButtons::Ok:
            return DialogAnswer::Ok;
        case DialogButtons::YesNo:
            return DialogAnswer::No;
        default:
            return DialogAnswer::Cancel;
        }
    }
    return answers_.takeFirst();
}

std::optional<QString> ScriptedDialogs::Input(const QString& title, const QString& prompt,
                                              const QString&, int maxLength) {
    shown_.append({title, prompt, DialogButtons::OkCancel, DialogIcon::None, maxLength});
    if (inputs_.isEmpty()) {
        ADD_FAILURE() << "unexpected input box: " << title.toStdString();
        return std::nullopt;
    }
    std::optional<QString> typed = inputs_.takeFirst();
    // With maxLength 4, "abcdef" comes back as "abcd"; a Cancel (no value) passes through
    // untouched.
    if (typed && maxLength > 0) typed->truncate(maxLength);
    return typed;
}

QString ScriptedDialogs::OpenFileName(const QString& title, const QString& startFolder) {
    fileDialogs_.append({title, startFolder});
    if (files_.isEmpty()) {
        ADD_FAILURE() << "unexpected file dialog: " << title.toStdString();
        return QString();
    }
    return files_.takeFirst();
}

bool RecordingShell::OpenUrl(const QUrl& url, OpenFailed failed) {
    openedUrls.append(url);
    // The zero timer fires only from the event loop, so the caller gets true before the failure is
    // told.
    if (opens && failsLater && failed) QTimer::singleShot(0, std::move(failed));
    return opens;
}

bool RecordingShell::OpenPath(const QString& path, OpenFailed failed) {
    openedPaths.append(path);
    if (opens && failsLater && failed) QTimer::singleShot(0, std::move(failed));
    return opens;
}

bool RecordingShell::StartProgram(const QString& program, const QStringList& args,
                                  const QString& workingDir, qint64* pid, StartMode) {
    if (pid) *pid = 0;
    started.append({program, args, workingDir});
    // A copy, since onStart may start another program and the append could move the list's
    // elements.
    const Started start = started.back();
    if (startSucceeds && onStart) onStart(start);
    return startSucceeds;
}

} // namespace velmora::test
