// The Download view as the user first meets it and as the queue leaves it:
// the controls' states before any connection, reached by keys through the
// menu bar, and the queue frame's place after its last file is clicked back.
#include <QApplication>
#include <QMenuBar>
#include <QSpinBox>
#include <QTest>
#include <QWindow>

#include "ftp/ui/ftp_download_view_fixture.h"
#include "shell/twips.h"

namespace velmora::test {
namespace {

class FtpDownloadViewPlacesTest : public FtpDownloadViewTest {
  protected:
    void ShowAndTakeKeys() {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // A key typed: it goes to the window that has the keys.
    void Type(Qt::Key key) {
        QWindow* target = QGuiApplication::focusWindow();
        if (!target) target = window->windowHandle();
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
    }
    // F10, Right until the entry is lit, Enter.
    void ChooseFromBar(QAction* entry) {
        QMenuBar* bar = window->menuBar();
        Type(Qt::Key_F10);
        for (int i = 0; i < bar->actions().size() && bar->activeAction() != entry; ++i)
            Type(Qt::Key_Right);
        ASSERT_EQ(bar->activeAction(), entry);
        Type(Qt::Key_Return);
    }
    void ClickItem(QListWidget* list, int row) {
        QListWidgetItem* item = list->item(row);
        ASSERT_NE(item, nullptr);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(item).center());
        QCoreApplication::processEvents();
    }
};

// Before any connection, the Download menu chosen by keys shows the view
// with the states its controls start in: nothing to list, queue or download
// is usable, so a click on move-all tells of no download target.
TEST_F(FtpDownloadViewPlacesTest, BeforeAnyConnectionOnlyTheFolderBarIsUsable) {
    window->comboFilterChoice->addItem(QStringLiteral("All Work"));
    ShowAndTakeKeys();
    if (HasFatalFailure()) return;
    ChooseFromBar(window->mnuViewFtp);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameFtp->isVisible(); }, 30000));
    const struct {
        QWidget* control;
        bool enabled;
    } table[] = {
        {window->comboFtpServerNames, true},
        {window->UpDownFTPFolderRecall, true},
        {window->bConnect, true},
        {window->eMessage, true},
        {window->cmdFTPFolderNameDefaultSort, true},
        {window->frameFtpFilename, true},
        {window->comboFtpFileTypesToList, false},
        {window->chkFtpIncludeBytesInFileList, true},
        {window->bList, false},
        {window->listFtpList, true},
        {window->cmdFtpListToDownload, false},
        {window->cmdFtpDownloadToList, false},
        {window->frameFtpDownloadList, false},
        {window->bDownload, false},
        {window->eByteCount, false},
        {window->listFtpDownloadList, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        // Each control's own state (a control in a disabled frame is off
        // too, without being switched off itself).
        EXPECT_EQ(!row.control->testAttribute(Qt::WA_ForceDisabled), row.enabled);
    }
    EXPECT_FALSE(window->bDownload->isEnabled());
    EXPECT_FALSE(window->listFtpDownloadList->isEnabled());

    for (QPushButton* move : {window->cmdFtpListToDownload, window->cmdFtpDownloadToList})
        QTest::mouseClick(move, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->eMessage->text().isEmpty()) << window->eMessage->text().toStdString();
    EXPECT_EQ(window->listFtpDownloadList->count(), 0);
}

// Files clicked into the queue and back: the last one back leaves the queue
// frame a little left of its designed place and wider, the queue list
// narrower, and the queue side off.
TEST_F(FtpDownloadViewPlacesTest, TheLastFileClickedBackShiftsTheQueueFrame) {
    StartServer();
    for (const char* name : {"a.wav", "b.wav"})
        ServerFile(QString::fromLatin1(name), "x");
    UseProfile();
    window->comboFilterChoice->addItem(QStringLiteral("Default"));
    ShowAndTakeKeys();
    if (HasFatalFailure()) return;
    QTest::mouseClick(window->bConnect, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return window->listFtpList->count() == 2; }));
    QWidget* frame = window->frameFtpDownloadList;
    QListWidget* queue = window->listFtpDownloadList;
    const QRect designedFrame = frame->geometry();
    const QRect designedQueue = queue->geometry();

    ClickItem(window->listFtpList, 0);
    ClickItem(window->listFtpList, 0);
    ASSERT_EQ(queue->count(), 2);
    EXPECT_EQ(frame->geometry(), designedFrame);
    ClickItem(window->listFtpDownloadList, 0);
    ASSERT_EQ(queue->count(), 1);
    // Not yet: the queue still holds a file.
    EXPECT_EQ(frame->geometry(), designedFrame);
    ClickItem(window->listFtpDownloadList, 0);
    ASSERT_EQ(queue->count(), 0);

    EXPECT_EQ(frame->x(), TwipsToPixels(FtpDownloadView::kQueueFrameShiftedLeftTwips));
    EXPECT_EQ(frame->width(), TwipsToPixels(FtpDownloadView::kQueueFrameShiftedWidthTwips));
    EXPECT_EQ(frame->y(), designedFrame.y());
    EXPECT_EQ(frame->height(), designedFrame.height());
    EXPECT_EQ(queue->width(), TwipsToPixels(FtpDownloadView::kQueueShiftedWidthTwips));
    EXPECT_EQ(queue->pos(), designedQueue.topLeft());
    EXPECT_EQ(queue->height(), designedQueue.height());
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(window->bDownload->isEnabled());
    EXPECT_TRUE(window->eMessage->text().isEmpty());
}

} // namespace
} // namespace velmora::test
