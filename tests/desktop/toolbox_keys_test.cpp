// The Toolbox (the settings dialog) at the keyboard under a window manager:
// the keys stay on controls the user can see. Tab goes from control to
// control and a control worked by its key keeps the keys: the dialog's
// hidden focus box never has them after a key.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <tuple>

#include "config/ui/frm_configuration.h"
#include "config/ui/pages/cross_reference_frame.h"
#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/work_filters_page.h"

#include "seat_fixture.h"
#include "support/display_input.h"
#include "support/sql_files.h"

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

// Names stored for numbers: a column, a number, a name.
const std::tuple<const char*, const char*, const char*> kNames[] = {
    {"WorkXRef", "3", "letters"}, {"WorkXRef", "7", "Letters"}, {"WorkXRef", "5", "Cardiology"},
    {"DeptXRef", "4", "same"},    {"DeptXRef", "8", "SAME"},
};

// A Work or Dept name picked from its list through the display, by keys
// (F4 in the name box, Down to the name, Enter) and by mouse (the list's
// button, then the name), moves the frame to the lowest number bearing the
// name as it stands: with "letters" at 3 and "Letters" at 7, "Letters", the
// Dept name of 7 and the number 7 itself each show 7. The names stay as
// stored.
TEST_F(SeatTest, ANamePickedFromItsListMovesTheCrossReferenceFrame) {
    const QString database = program + QLatin1Char('/') + SettingsDatabase::FileName();
    for (const auto& [column, number, name] : kNames)
        Sql(database,
            QStringLiteral("UPDATE WorkXRef SET %1 = ? WHERE NumericSorter = ?")
                .arg(QLatin1String(column)),
            {QString::fromLatin1(name), QString::fromLatin1(number)});
    const int exitCode = Run([&](VelmoraProgram&, frmMain& w) {
        DisplayInput input;
        TakeKeys(input, w);
        if (::testing::Test::HasFatalFailure()) return;
        input.Click(w.cmdToolbox);
        frmConfiguration* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmConfiguration*>(top)) dialog = d;
        ASSERT_TRUE(dialog && QTest::qWaitForWindowActive(dialog, 30000))
            << "the Toolbox did not open";
        ASSERT_EQ(dialog->tabConfiguration->currentIndex(), int(ConfigPage::GeneralSettings) - 1);
        CrossReferenceFrame* frame = dialog->crossReferences;
        ASSERT_EQ(frame->txtWorkXRefNumericSorter->text(), QStringLiteral("0"));
        enum class Pick { Work, Dept, Number };
        const struct {
            const char* name;
            Pick pick;
            int item;
            bool byMouse;
            const char* number;
        } rows[] = {
            {"Work name by keys", Pick::Work, 5, false, "5"},
            {"Dept name by mouse", Pick::Dept, 8, true, "8"},
            {"Work name by mouse", Pick::Work, 7, true, "7"},
            {"Dept name by keys", Pick::Dept, 4, false, "4"},
            {"Dept name of 7 by keys", Pick::Dept, 7, false, "7"},
            {"Work name of 3 by keys", Pick::Work, 3, false, "3"},
            {"Number 7 from its list by keys", Pick::Number, 7, false, "7"},
            {"Work name of 5 by mouse", Pick::Work, 5, true, "5"},
            {"Dept name of 7 by mouse", Pick::Dept, 7, true, "7"},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            QComboBox* names = r.pick == Pick::Work   ? frame->comboWorkCrossRef
                               : r.pick == Pick::Dept ? frame->comboDeptCrossRef
                                                      : frame->comboWorkXRefNumericSorter;
            QLineEdit* box = r.pick == Pick::Work   ? frame->txtWorkXRef
                             : r.pick == Pick::Dept ? frame->txtDeptXRef
                                                    : nullptr;
            QAbstractItemView* list = names->view();
            if (r.byMouse) {
                // The list's button shows beside the box over the combo.
                input.Click(names, QPoint(names->width() - 6, names->height() / 2));
                ASSERT_TRUE(list->isVisible()) << "the list did not open";
                const QModelIndex item = list->model()->index(r.item, 0);
                const QRect at = list->visualRect(item);
                ASSERT_TRUE(list->viewport()->rect().contains(at)) << "the item is out of sight";
                input.Click(list->viewport(), at.center());
            } else {
                if (box) {
                    input.Click(box);
                    ASSERT_TRUE(box->hasFocus());
                    input.Type(Qt::Key_F4);
                } else {
                    // The number box only shows the number: the list's
                    // button beside it opens the list.
                    input.Click(names, QPoint(names->width() - 6, names->height() / 2));
                }
                ASSERT_TRUE(list->isVisible()) << "the list did not open";
                const int from = list->currentIndex().row();
                for (int i = from; i < r.item; ++i)
                    input.Type(Qt::Key_Down);
                for (int i = from; i > r.item; --i)
                    input.Type(Qt::Key_Up);
                ASSERT_EQ(list->currentIndex().row(), r.item);
                input.Type(Qt::Key_Return);
            }
            EXPECT_FALSE(list->isVisible());
            EXPECT_EQ(frame->txtWorkXRefNumericSorter->text(), QLatin1String(r.number));
            EXPECT_EQ(frame->comboWorkXRefNumericSorter->currentText(), QLatin1String(r.number));
        }
        input.Type(Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 30000));
        TakeKeys(w);
        input.Type(Qt::Key_F, Qt::AltModifier);
        input.Type(Qt::Key_Up);
        input.Type(Qt::Key_Return);
        ASSERT_TRUE(w.frameExit->isVisible());
        input.TypeAhead(Qt::Key_Return);
    });
    EXPECT_EQ(exitCode, 0);
    for (const auto& [column, number, name] : kNames)
        EXPECT_EQ(Sql(database,
                      QStringLiteral("SELECT %1 FROM WorkXRef WHERE NumericSorter = ?")
                          .arg(QLatin1String(column)),
                      {QString::fromLatin1(number)})
                      .toString(),
                  QLatin1String(name));
}

} // namespace
} // namespace velmora::test
