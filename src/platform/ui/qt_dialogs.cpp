#include "platform/ui/qt_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <utility>

#include "platform/core/interface_waits.h"

namespace velmora {

namespace {

// A window of the program kept on top, if one is shown.
QWidget* TopmostWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return w;
    return nullptr;
}

} // namespace

DialogAnswer QtDialogs::Ask(const QString& title, const QString& text, DialogButtons buttons,
                            DialogIcon icon) {
    return AskAsItShows(
        title, [&] { return text; }, buttons, icon);
}

void QtDialogs::TellAsItShows(const QString& title, const std::function<QString()>& text,
                              DialogIcon icon, const std::function<void()>& shown) {
    AskAsItShows(title, text, DialogButtons::Ok, icon, shown);
}

DialogAnswer QtDialogs::AskAsItShows(const QString& title, const std::function<QString()>& text,
                                     DialogButtons buttons, DialogIcon icon,
                                     const std::function<void()>& shown) {
    // Switching a window to topmost re-creates it, and its activation comes
    // later: a box asked meanwhile would belong to no window and lie behind
    // the topmost one under a window manager, shown, modal and unseen.
    QWidget* topmost = TopmostWindow();
    QWidget* parent = QApplication::activeWindow();
    if (!parent) parent = topmost;
    QMessageBox box(parent);
    if (topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowTitle(title);
    switch (icon) {
    case DialogIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case DialogIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case DialogIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case DialogIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case DialogIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    QMessageBox::StandardButtons set;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (buttons) {
    case DialogButtons::Ok:
        set = QMessageBox::Ok;
        break;
    case DialogButtons::OkCancel:
        set = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case DialogButtons::YesNo:
        set = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    case DialogButtons::YesNoCancel:
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case DialogButtons::RetryCancel:
        set = QMessageBox::Retry | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(set);
    box.setEscapeButton(escape);
    // The box is made, styled and given its window first, the slow part on a
    // busy computer; its words come last, just before it shows.
    box.ensurePolished();
    (void)box.winId();
    box.setText(text());
    // Shown once its loop runs, which is after the box was shown.
    bool told = false;
    const auto tell = [&] {
        if (shown && !std::exchange(told, true)) shown();
    };
    if (shown) QTimer::singleShot(0, &box, tell);
    // What runs while the box is up is not the step that asks.
    const EventsOfOthers others;
    const int answer = box.exec();
    tell();
    switch (answer) {
    case QMessageBox::Ok:
        return DialogAnswer::Ok;
    case QMessageBox::Yes:
        return DialogAnswer::Yes;
    case QMessageBox::No:
        return DialogAnswer::No;
    case QMessageBox::Retry:
        return DialogAnswer::Retry;
    case QMessageBox::Cancel:
        return DialogAnswer::Cancel;
    default:
        return escape == QMessageBox::Ok   ? DialogAnswer::Ok
               : escape == QMessageBox::No ? DialogAnswer::No
                                           : DialogAnswer::Cancel;
    }
}

bool QtDialogs::TellRead(const QString& title, const QString& text, DialogIcon icon) {
    QElapsedTimer shown;
    shown.start();
    Tell(title, text, icon);
    return shown.elapsed() >= kReadingMs;
}

std::optional<QString> QtDialogs::Input(const QString& title, const QString& prompt,
                                        const QString& defaultText, int maxLength) {
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(defaultText);
    // The box takes no more than its prompt says: what it cannot hold is
    // never typed in to be cut away unseen.
    if (maxLength > 0)
        if (auto* typed = box.findChild<QLineEdit*>()) typed->setMaxLength(maxLength);
    const EventsOfOthers others;
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}

QString QtDialogs::OpenFileName(const QString& title, const QString& startFolder) {
    // No filter: every file is offered.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, startFolder);
}

} // namespace velmora
