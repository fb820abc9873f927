// The save dialog on the offscreen platform, answered by a timer.
#include "platform/ui/save_file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "support/temp_drive.h"

using namespace velmora;
using velmora::test::TempDrive;

namespace {

// Runs the answer on the dialog once it shows.
void WhenShown(std::function<void(QFileDialog&)> answer) {
    // WhenShown has to be called before AskSaveFileName, which returns only after the dialog was
    // answered; the timer ticks in the event loop that runs meanwhile. It has no parent, so it
    // must delete itself.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Stopped before the answer runs, so that no later tick can answer a second time.
        poll->stop();
        poll->deleteLater();
        answer(*dialog);
    });
    poll->start(10);
}

SaveFileRequest Request(const QString& folder) {
    SaveFileRequest r;
    r.title = QStringLiteral("Save snapshot of video");
    r.defaultSuffix = QStringLiteral("bmp");
    r.filter = QStringLiteral("*.bmp");
    r.folder = folder;
    r.fileName =
        QStringLiteral("John-Smith Date 05 04 2010 Time 09 03 07 File Position 00 01 23.bmp");
    return r;
}

TEST(SaveFileDialogTest, AcceptingTheProposalGivesItsFullPath) {
    TempDrive drive;
    const QString folder = drive.Path("Snapshots/");
    // The folder has to exist, as the dialog is expected to open in it.
    QDir().mkpath(folder);
    QString title;
    QString shownFolder;
    WhenShown([&](QFileDialog& d) {
        title = d.windowTitle();
        shownFolder = d.directory().absolutePath();
        // QFileDialog::accept() is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(&d, "accept");
    });
    const std::optional<QString> chosen = AskSaveFileName(nullptr, Request(folder));
    EXPECT_EQ(title, QStringLiteral("Save snapshot of video"));
    EXPECT_EQ(shownFolder, QDir(folder).absolutePath());
    ASSERT_TRUE(chosen.has_value());
    // cleanPath takes out doubled separators, so that only a real difference in the path fails.
    EXPECT_EQ(*chosen, QDir::cleanPath(folder + Request(folder).fileName));
}

TEST(SaveFileDialogTest, CancelGivesNothing) {
    TempDrive drive;
    WhenShown([](QFileDialog& d) { d.reject(); });
    EXPECT_FALSE(AskSaveFileName(nullptr, Request(drive.Path(""))).has_value());
}

} // namespace
