// The Toolbox (the settings dialog) at the keyboard under a window manager:
// the keys stay on controls the user can see. Tab goes from control to
// control and a control worked by its key keeps the keys: the dialog's
// hidden focus box never has them after a key.
#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>

#include "config/ui/frm_configuration.h"
#include "config/ui/pages/cross_reference_frame.h"
#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/work_filters_page.h"

#include "seat_fixture.h"

namespace velmora::test {
namespace {

QString NameOf(const QWidget* w) {
    if (!w) return QStringLiteral("-");
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    if (const QVariant index = w->property("index"); index.isValid())
        name += QStringLiteral("(%1)").arg(index.toInt());
    return name;
}

frmConfiguration* OpenToolbox(frmMain& w) {
    QTest::mouseClick(w.cmdToolbox, Qt::LeftButton);
    frmConfiguration* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<frmConfiguration*>(top)) dialog = d;
    if (!dialog || !QTest::qWaitForWindowActive(dialog, 30000)) return nullptr;
    return dialog;
}

// GENERAL SETTINGS: Tab and Shift+Tab go round the page, past the Work and
// Dept name boxes (whose leaving stores the name), and never stop on the
// hidden box. WORK FILTERS: Space on "Priority Only" ticks it and leaves
// the keys there, so Space again unticks it, and Tab and Shift+Tab go to
// its neighbours.
TEST_F(SeatTest, TheToolboxKeepsTheKeysOnControlsTheUserSees) {
    const int exitCode = Run([&](VelmoraProgram&, frmMain& w) {
        TakeKeys(w);
        if (::testing::Test::HasFatalFailure()) return;
        frmConfiguration* dialog = OpenToolbox(w);
        ASSERT_NE(dialog, nullptr) << "the Toolbox did not open";
        // A key typed and the desktop's answers to it handled.
        const auto press = [&](Qt::Key key) {
            TypeAtOnce(w, {{key, Qt::NoModifier}});
            QTest::qWait(20);
            return QApplication::focusWidget();
        };
        dialog->tabConfiguration->setCurrentIndex(0);
        QCoreApplication::processEvents();
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
            dialog->tabConfiguration->setFocus(Qt::TabFocusReason);
            QStringList walked;
            bool round = false;
            for (int i = 0; i < 80 && !round; ++i) {
                QWidget* at = press(key);
                walked << NameOf(at);
                EXPECT_NE(at, dialog->txtFocus) << walked.join(u' ').toStdString();
                round = at == dialog->tabConfiguration;
                // A name typed, stored as the box is left.
                if (at == dialog->crossReferences->txtWorkXRef ||
                    at == dialog->crossReferences->txtDeptXRef)
                    press(Qt::Key_X);
            }
            EXPECT_TRUE(round) << walked.join(u' ').toStdString();
            EXPECT_TRUE(walked.contains(QStringLiteral("txtWorkXRef")));
            EXPECT_TRUE(walked.contains(QStringLiteral("txtDeptXRef")));
        }

        dialog->tabConfiguration->setCurrentIndex(int(ConfigPage::WorkFilters) - 1);
        QCoreApplication::processEvents();
        QCheckBox* priority = dialog->workFilters->criteriaControls->chkInQueueFilterPriority;
        dialog->tabConfiguration->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 40 && QApplication::focusWidget() != priority; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), priority);
        const bool ticked = priority->isChecked();
        QWidget* after = press(Qt::Key_Tab);
        press(Qt::Key_Backtab);
        QWidget* before = press(Qt::Key_Backtab);
        ASSERT_EQ(press(Qt::Key_Tab), priority);
        for (const auto& [key, expected] :
             {std::pair{Qt::Key_Tab, after}, std::pair{Qt::Key_Backtab, before}}) {
            EXPECT_EQ(press(Qt::Key_Space), priority)
                << "Space sent the keys to " << NameOf(QApplication::focusWidget()).toStdString();
            EXPECT_NE(priority->isChecked(), ticked);
            EXPECT_EQ(press(Qt::Key_Space), priority);
            EXPECT_EQ(priority->isChecked(), ticked);
            EXPECT_EQ(press(key), expected) << NameOf(QApplication::focusWidget()).toStdString()
                                            << " instead of " << NameOf(expected).toStdString();
            priority->setFocus(Qt::TabFocusReason);
        }
        // Escape closes the Toolbox; File > Exit, Yes ends the program.
        press(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 30000));
        TakeKeys(w);
        ChooseFromFileMenu(w, w.mnuExit);
        ASSERT_TRUE(w.frameExit->isVisible());
        Type(w, Qt::Key_Return);
    });
    EXPECT_EQ(exitCode, 0);
}

} // namespace
} // namespace velmora::test
