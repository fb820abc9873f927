// The real question boxes on the offscreen platform, answered by a timer.
#include "platform/ui/qt_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/window_topmost.h"

using namespace velmora;

namespace {

struct ShownBox {
    bool staysOnTop = false;
    QWidget* parent = nullptr;
};

// Answers the box with its escape button once it shows, noting how it showed.
void AnswerWhenShown(ShownBox& shown) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll->stop();
        poll->deleteLater();
        shown.staysOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        shown.parent = box->parentWidget();
        box->escapeButton()->click();
    });
    poll->start(10);
}

// A box asked while a window of the program is kept on top is kept on top
// as well, and belongs to that window even when no window is active (the
// topmost switch re-creates the window, and the activation comes later):
// under a window manager it would otherwise lie behind that window, shown,
// modal and unseen. Without a topmost window the box is an ordinary one.
TEST(QtDialogsTest, AQuestionStaysAboveAWindowKeptOnTop) {
    for (const bool topmost : {true, false}) {
        SCOPED_TRACE(topmost);
        QWidget window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SetWindowTopmost(&window, topmost);
        QApplication::setActiveWindow(nullptr);
        ShownBox shown;
        AnswerWhenShown(shown);
        QtDialogs dialogs;
        const DialogAnswer answer = dialogs.Ask(QStringLiteral("Velmora - New Dictation"),
                                                QStringLiteral("New dictation has arrived."),
                                                DialogButtons::YesNo, DialogIcon::Information);
        EXPECT_EQ(answer, DialogAnswer::No);
        EXPECT_EQ(shown.staysOnTop, topmost);
        if (topmost) EXPECT_EQ(shown.parent, &window);
    }
}

// A notice whose words are settled as it shows: they are asked for once
// the box is made and has its window (the slow part on a busy computer), so
// that nothing that happens in between can make them untrue; the caller is
// told once the box shows, before it is answered, and the words asked for
// are the ones shown.
TEST(QtDialogsTest, ANoticeSettledAsItShowsIsMadeBeforeItsWordsAndToldAsItShows) {
    ShownBox answered;
    AnswerWhenShown(answered);
    bool madeBeforeItsWords = false;
    bool visibleWhenTold = false;
    int told = 0;
    QString shownText;
    QtDialogs dialogs;
    dialogs.TellAsItShows(
        QStringLiteral("Velmora - Upgraded"),
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    madeBeforeItsWords = box->testAttribute(Qt::WA_WState_Created);
            return QStringLiteral("Velmora has been upgraded successfully.");
        },
        DialogIcon::Information,
        [&] {
            ++told;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            visibleWhenTold = box && box->isVisible();
            if (box) shownText = box->text();
        });
    EXPECT_TRUE(madeBeforeItsWords);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(visibleWhenTold);
    EXPECT_EQ(shownText, QStringLiteral("Velmora has been upgraded successfully."));
}

// An input box takes no more characters than it is given (its prompt says
// how many): keys typed past them go nowhere, so nothing typed is cut away
// unseen afterwards. Given none, it takes them all.
TEST(QtDialogsTest, AnInputBoxTakesAtMostItsLength) {
    const struct {
        int maxLength;
        const char* kept;
    } rows[] = {{15, "ABCDEFGHIJKLMNO"}, {0, "ABCDEFGHIJKLMNOPQR"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.maxLength);
        QString held;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            auto* typed = box ? box->findChild<QLineEdit*>() : nullptr;
            if (!typed || !held.isNull()) return;
            // The default text is replaced, as by a user who selects it.
            QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(typed, QStringLiteral("ABCDEFGHIJKLMNOPQR"));
            held = typed->text();
            QTest::keyClick(typed, Qt::Key_Return);
        });
        poll.start(10);
        QtDialogs dialogs;
        const std::optional<QString> answer =
            dialogs.Input(QStringLiteral("Velmora - Edit Reference Data"),
                          QStringLiteral("Enter new Reference data\n\n\r(15 characters max.)"),
                          QStringLiteral("R1"), r.maxLength);
        EXPECT_EQ(held, QLatin1String(r.kept));
        EXPECT_EQ(answer, std::optional<QString>(QLatin1String(r.kept)));
    }
}

// A notice the user must read counts as read once it stayed up for the
// reading time; one that a key typed ahead closed as it showed does not.
TEST(QtDialogsTest, ANoticeClosedByAKeyAsItShowedWasNotRead) {
    for (const bool waited : {false, true}) {
        SCOPED_TRACE(waited ? "Enter after the reading time" : "Enter as it showed");
        // From before the box was asked for to the key: never shorter than
        // the time the box was up.
        QElapsedTimer asked;
        qint64 upAtMostMs = 0;
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, &asked, &upAtMostMs] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            poll->stop();
            poll->deleteLater();
            if (waited) QTest::qWait(int(QtDialogs::kReadingMs));
            upAtMostMs = asked.elapsed();
            QTest::keyClick(box, Qt::Key_Return);
        });
        poll->start(10);
        QtDialogs dialogs;
        asked.start();
        const bool read = dialogs.TellRead(QStringLiteral("Velmora - Recording Not Renamed"),
                                           QStringLiteral("The recording could not be renamed."),
                                           DialogIcon::Information);
        // A machine that held the test past the reading time before the key
        // proves nothing of a key typed as the box showed.
        if (waited)
            EXPECT_TRUE(read);
        else if (upAtMostMs < QtDialogs::kReadingMs)
            EXPECT_FALSE(read) << upAtMostMs << " ms";
    }
}

} // namespace
