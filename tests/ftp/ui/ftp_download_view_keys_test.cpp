// The Download view's two lists from the keyboard: Space, Enter and keypad
// Enter on a listed file move it to the other list as a click on it does,
// and the keys stay on the list for the next file. A real listing from the
// test server.
#include <QApplication>
#include <QTest>

#include "ftp/ui/ftp_download_view_fixture.h"

namespace velmora::test {
namespace {

TEST_F(FtpDownloadViewTest, SpaceAndEnterQueueOneFileAndBringItBack) {
    StartServer();
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        ServerFile(QString::fromLatin1(name), "x");
    UseProfile();
    window->comboFilterChoice->addItem(QStringLiteral("Default"));
    window->bConnect->click();
    ASSERT_EQ(window->listFtpList->count(), 3);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        QListWidget* files = window->listFtpList;
        QListWidget* queue = window->listFtpDownloadList;
        files->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(files->hasFocus());
        files->setCurrentRow(0);
        QTest::keyClick(files, Qt::Key_Down);
        const QString chosen = files->currentItem()->text();
        const int before = files->count();
        QTest::keyClick(files, k.key, k.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(files->count(), before - 1);
        ASSERT_EQ(Items(queue).count(chosen), 1) << Items(queue).join(u',').toStdString();
        EXPECT_TRUE(files->hasFocus());
        EXPECT_TRUE(window->bDownload->isEnabled());

        // And back from the queue.
        queue->setFocus(Qt::TabFocusReason);
        queue->setCurrentRow(Items(queue).indexOf(chosen));
        QTest::keyClick(queue, k.key, k.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(files->count(), before);
        EXPECT_EQ(Items(queue).count(chosen), 0);
    }

    // While a download runs the queue keeps its files, by key as by click.
    window->listFtpList->setCurrentRow(0);
    QTest::keyClick(window->listFtpList, Qt::Key_Space);
    ASSERT_EQ(window->listFtpDownloadList->count(), 1);
    window->bDownload->setText(QStringLiteral("Halt"));
    window->listFtpDownloadList->setCurrentRow(0);
    QTest::keyClick(window->listFtpDownloadList, Qt::Key_Space);
    EXPECT_EQ(window->listFtpDownloadList->count(), 1);
    window->bDownload->setText(QStringLiteral("Download"));
}

} // namespace
} // namespace velmora::test
