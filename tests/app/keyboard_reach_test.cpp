// Every window of the workstation from the keyboard alone: Tab and Shift+Tab
// go round every control that can be seen and come back, the menus open
// from Alt and F10, Escape closes the settings dialog, the sliders move by
// the arrow keys, and the exit question has its buttons in the keys' reach.
// The real windows on the offscreen platform, keys sent where the focus is.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

#include "config/ui/frm_configuration.h"
#include "config/ui/pages/general_options_group.h"
#include "config/ui/pages/general_settings_page.h"
#include "config/ui/pages/work_filters_page.h"
#include "keyboard_window_fixture.h"
#include "platform/media/movie_player.h"
#include "support/menu_command.h"
#include "support/wav_fixture.h"

namespace velmora::test {
namespace {

// An option of a group with another option chosen: Tab enters the group at
// the chosen one, the arrow keys move within it.
bool OtherOptionChosen(const QWidget* w) {
    const auto* option = qobject_cast<const QRadioButton*>(w);
    if (!option || !option->autoExclusive() || option->isChecked()) return false;
    for (const QRadioButton* other :
         option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (other->autoExclusive() && other->isChecked()) return true;
    return false;
}

// A part of another control: a list's scroll bars and header, a combo's or
// a spin box's edit field, a tab bar's scroll buttons.
bool PartOfAControl(const QWidget* w, const QWidget* top) {
    for (const QWidget* up = w->parentWidget(); up && up != top; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up) || qobject_cast<const QComboBox*>(up) ||
            qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QTabBar*>(up))
            return true;
    return false;
}

// A control the user works: a button, a slider or scroll bar, a spin box or
// its arrows, a combo, a list, the tabs, a box that takes typing. Whatever
// its focus policy says, the keyboard must reach it.
bool TakesInput(const QWidget* w) {
    if (const auto* box = qobject_cast<const QLineEdit*>(w)) return !box->isReadOnly();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w);
}

// The controls that Tab ought to reach: shown, enabled, seen, and taking the
// focus by Tab or worked by the user; a part of a control (whose focus goes
// to the control), the options not chosen in a group and the focus box are
// none.
QList<QWidget*> ControlsToReach(QWidget* top, const QWidget* focusBox) {
    QList<QWidget*> controls;
    for (QWidget* w : top->findChildren<QWidget*>())
        if (w != focusBox && w->window() == top && !w->focusProxy() &&
            ((w->focusPolicy() & Qt::TabFocus) || TakesInput(w)) && !PartOfAControl(w, top) &&
            w->isEnabled() && Uncovered(w) && !OtherOptionChosen(w))
            controls << w;
    return controls;
}

QString Name(const QWidget* w) {
    if (!w) return QStringLiteral("-");
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    if (const QVariant index = w->property("index"); index.isValid())
        name += QStringLiteral("(%1)").arg(index.toInt());
    return name;
}

std::string Names(const QList<QWidget*>& widgets) {
    QStringList names;
    for (const QWidget* w : widgets)
        names << Name(w);
    return names.join(u' ').toStdString();
}

// Where a widget stands in the window.
QRect InWindow(const QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The widget, or the ancestor of it that is a child of `container`.
const QWidget* ChildHolding(const QWidget* container, const QWidget* w) {
    while (w && w->parentWidget() != container)
        w = w->parentWidget();
    return w;
}

// Places in twips round to pixels: rows set one under the other may
// overlap by a pixel or two.
constexpr int kRounding = 2;

// Reading order, step by step: from one stop to the next, within the
// innermost frame or group holding both, the next one's part of it stands
// lower (a row further down), or in the same row further right, or in the
// next column (lower parts of the frame read before, a column right of it);
// and each frame's stops follow one another, never left and come back to.
// Returns what breaks it, empty when nothing does.
QStringList ReadingOrderBreaks(const QList<QWidget*>& round) {
    QStringList breaks;
    for (qsizetype i = 0; i + 1 < round.size(); ++i) {
        const QWidget* a = round[i];
        const QWidget* b = round[i + 1];
        const QWidget* common = a->parentWidget();
        while (common && !common->isAncestorOf(b))
            common = common->parentWidget();
        const QRect ra = InWindow(ChildHolding(common, a));
        const QRect rb = InWindow(ChildHolding(common, b));
        const bool sameRow =
            rb.top() < ra.bottom() + 1 - kRounding && ra.top() < rb.bottom() + 1 - kRounding;
        const bool wrong = sameRow
                               ? rb.left() < ra.left()
                               : rb.bottom() + 1 - kRounding <= ra.top() && rb.left() <= ra.left();
        if (wrong) breaks << Name(a) + QStringLiteral(" -> ") + Name(b);
    }
    // Each frame's stops in one run.
    QHash<const QWidget*, qsizetype> lastSeen;
    for (qsizetype i = 0; i < round.size(); ++i)
        for (const QWidget* up = round[i]->parentWidget(); up; up = up->parentWidget()) {
            if (lastSeen.contains(up) && lastSeen.value(up) != i - 1)
                breaks << Name(round[i]) + QStringLiteral(" comes back into ") + Name(up);
            lastSeen.insert(up, i);
        }
    return breaks;
}

class KeyboardReachTest : public KeyboardWindowTest {
  protected:
    // Tab pressed until the control has the focus; false when it never
    // comes.
    bool TabTo(const QWidget* control) {
        for (int i = 0; i < 100 && !control->hasFocus(); ++i) {
            Press(Qt::Key_Tab);
            if (HasFatalFailure()) return false;
        }
        return control->hasFocus();
    }

    // Tab (or Shift+Tab) pressed from the focus box until the first control
    // comes round again: the controls in the order reached. The focus box is
    // passed by, also after a name box that stores its name.
    struct Round {
        QList<QWidget*> stops;
        bool closed = false;
    };
    Round GoRound(Qt::Key key, const QWidget* focusBox, int limit) {
        Round round;
        QWidget* before = nullptr;
        for (int i = 0; i < limit; ++i) {
            Press(key);
            QWidget* at = QApplication::focusWidget();
            if (!at) break;
            // A control of several parts (a date's day, month and year)
            // keeps the focus while Tab goes through its parts.
            if (at == before) continue;
            if (at == focusBox) {
                ADD_FAILURE() << "the focus box after " << Name(before).toStdString();
            } else if (!round.stops.isEmpty() && at == round.stops.first()) {
                round.closed = true;
                return round;
            } else {
                EXPECT_FALSE(round.stops.contains(at))
                    << Name(at).toStdString() << " twice in " << Names(round.stops);
                round.stops << at;
            }
            before = at;
        }
        return round;
    }

    // Forwards and backwards from the focus box: every control that can be
    // seen is reached, nothing else is, and each way comes back to its
    // start, the one the other's reverse.
    // The forward round goes to `walked`, from the first stop of `from` on.
    void ExpectFullRounds(QWidget* top, QWidget* focusBox, const std::function<void()>& toBox,
                          QList<QWidget*>* walked = nullptr, const QWidget* from = nullptr) {
        const QList<QWidget*> expected = ControlsToReach(top, focusBox);
        ASSERT_FALSE(expected.isEmpty());
        const int limit = 3 * int(expected.size()) + 10;
        toBox();
        const Round forward = GoRound(Qt::Key_Tab, focusBox, limit);
        if (walked) {
            const qsizetype start = std::max<qsizetype>(0, forward.stops.indexOf(from));
            *walked = forward.stops.mid(start) + forward.stops.first(start);
        }
        toBox();
        const Round backward = GoRound(Qt::Key_Backtab, focusBox, limit);
        for (const auto& [way, round] : {std::pair{"Tab", &forward}, {"Shift+Tab", &backward}}) {
            SCOPED_TRACE(way);
            EXPECT_TRUE(round->closed) << Names(round->stops);
            for (QWidget* w : expected)
                EXPECT_TRUE(round->stops.contains(w))
                    << Name(w).toStdString() << " never reached: " << Names(round->stops);
            for (QWidget* w : round->stops)
                EXPECT_TRUE(expected.contains(w)) << Name(w).toStdString() << " cannot be seen";
        }
        if (forward.stops.size() != backward.stops.size()) return;
        const qsizetype n = forward.stops.size();
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype at = forward.stops.indexOf(backward.stops[i]);
            ASSERT_GE(at, 0);
            EXPECT_EQ(backward.stops[(i + 1) % n], forward.stops[(at + n - 1) % n])
                << "Shift+Tab from " << Name(backward.stops[i]).toStdString();
        }
    }
};

// Each page of the settings dialog: Tab and Shift+Tab go round every control
// that can be seen, the FTP profile bar, the locked Work Filter combo and the
// Work and Dept name boxes (whose leaving stores the name) included, in
// reading order from the tabs on: within each frame or group rows top to
// bottom and a row left to right, one frame after the other.
TEST_F(KeyboardReachTest, SettingsDialogPagesGoRoundEveryControl) {
    frmConfiguration& dialog = OpenSettingsDialog();
    ASSERT_TRUE(dialog.isVisible());
    Activate(&dialog);
    for (int page = 0; page < dialog.tabConfiguration->count(); ++page) {
        SCOPED_TRACE(dialog.tabConfiguration->tabText(page).toStdString());
        dialog.tabConfiguration->setCurrentIndex(page);
        QCoreApplication::processEvents();
        QList<QWidget*> round;
        ExpectFullRounds(
            &dialog, dialog.txtFocus, [&] { dialog.FocusBox(); }, &round, dialog.tabConfiguration);
        if (HasFatalFailure()) return;
        EXPECT_EQ(ReadingOrderBreaks(round).join(QStringLiteral("; ")).toStdString(), "")
            << Names(round);
    }
}

// Three pages as a reader meets them. GENERAL SETTINGS: the adjustments,
// the mini-player commands and the wallpaper (left), the options (middle),
// the pedal and the cross references (right); each option box where it
// stands, the Windows-user box right after the name it stands for; a combo
// with a box over it (the Work/Dept number, the two name lists) one stop.
// WORK FILTERS: the filter and its buttons, then the criteria column by
// column, each read down (their rows do not line up). EMAIL ALERTS: the To
// and cc rows each name then address, the alert criteria each event then
// its priority box.
TEST_F(KeyboardReachTest, PagesAreWalkedInReadingOrder) {
    const struct {
        int page;
        const char* stops;
    } pages[] = {
        {0, "tabConfiguration sliderAutoPreview sliderABS chkAutoBackspaceHalfStep "
            "sliderWindIncrement chkAccelerateWindIncrement sldPromptVol chkAudioPrompts "
            "cmdTooboxCommands(0) cmdTooboxCommands(1) cmdTooboxCommands(2) "
            "cmdTooboxCommands(3) cmdTooboxCommands(4) chkGeneralSettings(0) "
            "chkGeneralSettings(1) chkGeneralSettings(2) chkGeneralSettings(3) "
            "chkGeneralSettings(4) chkGeneralSettings(5) chkGeneralSettings(6) "
            "chkGeneralSettings(7) chkGeneralSettings(11) chkCopyToClipboard(0) "
            "chkCopyToClipboard(1) chkGeneralSettings(8) chkGeneralSettings(10) "
            "chkGeneralSettings(12) optReportAsTxt txtUserName chkGeneralSettings(9) optMMDDYYYY "
            "cmdWavConvMode txtWavConvMode chkSwapRewindForwardPedals chkSkipBegEnd "
            "chkUseTreadwire comboWorkXRefNumericSorter cmdWorkClear txtWorkXRef cmdDeptClear "
            "txtDeptXRef txtSubjectHeading"},
        {1, "tabConfiguration comboFilterRecall UpDown1FilterRecall cmdFilterButtons(0) "
            "cmdFilterButtons(1) cmdFilterButtons(2) comboFilterPoolPath cmdFilterButtons(3) "
            "cmdFilterButtons(5) txtInQueueFilterWork comboWorkCrossRef1 "
            "txtInQueueFilterDepartment comboDeptCrossRef1 txtInQueueFilterDateFrom "
            "DTPickerDictatedFrom txtInQueueFilterDateTo DTPickerDictatedTo "
            "chkInQueueFilterPriority chkInQueueFilterSavedOnly txtInQueueFilterAuthor "
            "txtInQueueFilterAuthorID txtInQueueFilterSubject txtInQueueFilterSaved "
            "txtInQueueFilterSystemID txtInQueueFilterLength"},
        {4, "tabConfiguration txtEmailToName txtEmailTo txtEmailCCName txtEmailCC "
            "txtEmailCC1Name txtEmailCC1 txtEmailSubject chkEmailAlertsCriteria(0) "
            "chkEmailAlertsCriteria(6) chkEmailAlertsCriteria(1) chkEmailAlertsCriteria(7) "
            "chkEmailAlertsCriteria(2) chkEmailAlertsCriteria(8) chkEmailAlertsCriteria(3) "
            "chkEmailAlertsCriteria(9) chkEmailAlertsCriteria(4) chkEmailAlertsCriteria(10) "
            "chkEmailAlertsCriteria(5) chkEmailAlertsCriteria(11) cmdEditUserInstallClarivost"},
    };
    frmConfiguration& dialog = OpenSettingsDialog();
    Activate(&dialog);
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        dialog.tabConfiguration->setCurrentIndex(p.page);
        QCoreApplication::processEvents();
        QList<QWidget*> round;
        ExpectFullRounds(
            &dialog, dialog.txtFocus, [&] { dialog.FocusBox(); }, &round, dialog.tabConfiguration);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Names(round), p.stops);
    }
}

// After an action its handler hands the keys to the focus box; the next Tab
// (or Shift+Tab) goes on from the control the user pressed, not from the
// box's own place: in the main window (the controls' order). In the
// settings dialog (reading order) a control worked by its key keeps the
// keys, and Tab goes on from it all the same.
TEST_F(KeyboardReachTest, TabAfterAnActionGoesOnFromThePressedControl) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    // The dialog is opened once the main window's row is done: while it is
    // up, the window manager's late word of the main window's activation
    // hands the keys back to the focus box in the middle of a row.
    frmConfiguration& dialog = *services->configuration;
    dialog.EnsureLoaded();
    const struct {
        const char* name;
        QWidget* top;
        QWidget* focusBox;
        QWidget* control;
        Qt::Key press;
        bool keepsKeys;
    } actions[] = {
        {"Default Sort", window.get(), window->txtFocus, window->cmdResetAvailableWorkSort,
         Qt::Key_Return, false},
        {"MM/DD/YYYY", &dialog, dialog.txtFocus, dialog.general->optMMDDYYYY, Qt::Key_Space, true},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.name);
        if (a.top == &dialog) {
            OpenSettingsDialog();
            dialog.tabConfiguration->setCurrentIndex(0);
            QCoreApplication::processEvents();
        }
        Activate(a.top);
        a.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(a.control->hasFocus());
        Press(Qt::Key_Tab);
        QWidget* after = QApplication::focusWidget();
        Press(Qt::Key_Backtab);
        Press(Qt::Key_Backtab);
        QWidget* before = QApplication::focusWidget();
        Press(Qt::Key_Tab);
        ASSERT_TRUE(a.control->hasFocus());
        ASSERT_NE(after, a.control);
        for (const auto& [key, expected] :
             {std::pair{Qt::Key_Tab, after}, std::pair{Qt::Key_Backtab, before}}) {
            a.control->setFocus(Qt::TabFocusReason);
            Press(a.press);
            QCoreApplication::processEvents();
            ASSERT_TRUE((a.keepsKeys ? a.control : a.focusBox)->hasFocus())
                << Name(QApplication::focusWidget()).toStdString();
            Press(key);
            EXPECT_EQ(QApplication::focusWidget(), expected)
                << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab") << " went to "
                << Name(QApplication::focusWidget()).toStdString() << ", not "
                << Name(expected).toStdString();
        }
    }
}

// The locked Work Filter combo keeps its keys but Tab and Shift+Tab.
TEST_F(KeyboardReachTest, LockedWorkFilterComboLetsTabOn) {
    frmConfiguration& dialog = OpenSettingsDialog();
    Activate(&dialog);
    dialog.tabConfiguration->setCurrentIndex(1);
    QComboBox* combo = dialog.workFilters->comboFilterRecall;
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        combo->setFocus(Qt::TabFocusReason);
        const int chosen = combo->currentIndex();
        Press(Qt::Key_Down);
        EXPECT_EQ(combo->currentIndex(), chosen);
        EXPECT_TRUE(combo->hasFocus());
        Press(key);
        EXPECT_FALSE(combo->hasFocus()) << key;
    }
}

// The main window's views as a keyboard user meets them: Available,
// Completed and Download, and the transport bar of a started job (with its
// sliders). Import and Stream open the desktop's file dialog.
TEST_F(KeyboardReachTest, MainWindowViewsGoRoundEveryControl) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    const struct {
        const char* name;
        QAction* menu;
    } views[] = {
        {"Completed", window->mnuViewCompleted},
        {"Download", window->mnuViewFtp},
        {"Available", window->mnuViewQueue},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        view.menu->trigger();
        QCoreApplication::processEvents();
        ExpectFullRounds(window.get(), window->txtFocus, [&] { window->FocusBox(); });
        if (HasFatalFailure()) return;
    }
    SCOPED_TRACE("Playing");
    window->FocusBox();
    Press(Qt::Key_Down);
    window->cmdPlay->click();
    ASSERT_TRUE(state().JobStarted);
    QCoreApplication::processEvents();
    const QList<QWidget*> controls = ControlsToReach(window.get(), window->txtFocus);
    for (QWidget* slider : std::initializer_list<QWidget*>{window->slPosition, window->Slider1,
                                                           window->sldVol, window->sliderBalance})
        EXPECT_TRUE(controls.contains(slider)) << Name(slider).toStdString();
    ExpectFullRounds(window.get(), window->txtFocus, [&] { window->FocusBox(); });
}

// The video buttons lie outside the window while no video is shown: no Tab
// reaches them; in a window wide enough to show them they are stops.
TEST_F(KeyboardReachTest, ControlsOutsideTheWindowTakeNoTabStop) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    const int narrow = window->WidthTwips();
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        window->SetWidthTwips(wide ? 14250 : narrow);
        QCoreApplication::processEvents();
        ASSERT_EQ(Uncovered(window->cmdVideoSize), wide);
        window->FocusBox();
        QList<QWidget*> reached;
        for (int i = 0; i < 20; ++i) {
            Press(Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        for (QWidget* button : {window->cmdVideoSize, window->cmdVideoSnapshot})
            EXPECT_EQ(reached.contains(button), wide) << Name(button).toStdString();
    }
}

// The player's sliders take the keys while a job plays: an arrow moves a
// slider by its step and does at once what its release does (the player's
// level and the setting kept for the exit, the play position); the focus
// stays on the slider. While a job action is busy a key moves nothing on.
TEST_F(KeyboardReachTest, PlayerSlidersMoveByArrowKeysAndTakeEffect) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    Press(Qt::Key_Down);
    window->cmdPlay->click();
    ASSERT_TRUE(state().JobStarted);
    MoviePlayer* player = services->player->Player();
    window->sldVol->setValue(10);
    const struct {
        const char* name;
        QSlider* slider;
        Qt::Key key;
        int step;
        std::function<void(int)> expectEffect;
    } cases[] = {
        {"speed", window->Slider1, Qt::Key_Right, 5,
         [&](int value) {
             EXPECT_EQ(settings().Speed, QString::number(value));
             EXPECT_DOUBLE_EQ(player->MediaRate(), 1.25);
         }},
        {"volume", window->sldVol, Qt::Key_Left, -2,
         [&](int value) {
             EXPECT_EQ(settings().Volume, QString::number(value));
             EXPECT_EQ(player->MediaVolume(), -100);
         }},
        {"balance", window->sliderBalance, Qt::Key_Right, 100,
         [&](int value) {
             EXPECT_EQ(settings().Balance, QString::number(value));
             EXPECT_EQ(player->MediaBalance(), 100);
         }},
        {"position", window->slPosition, Qt::Key_Right, 1,
         [&](int value) {
             EXPECT_DOUBLE_EQ(state().PlayPosition, value);
             EXPECT_TRUE(player->IsPlaying());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.slider->isEnabled());
        ASSERT_TRUE(TabTo(c.slider));
        const int before = c.slider->value();
        Press(c.key);
        EXPECT_EQ(c.slider->value(), before + c.step);
        c.expectEffect(c.slider->value());
        EXPECT_TRUE(c.slider->hasFocus());
    }

    SCOPED_TRACE("busy");
    const QString speed = settings().Speed;
    state().JobActionBusy = true;
    ASSERT_TRUE(TabTo(window->Slider1));
    Press(Qt::Key_Left);
    state().JobActionBusy = false;
    EXPECT_EQ(settings().Speed, speed);
    EXPECT_TRUE(window->txtFocus->hasFocus());
}

// The settings dialog's four sliders take the keys: each moves by its step
// and shows and keeps its value as its change does; the focus stays on it.
TEST_F(KeyboardReachTest, SettingsSlidersMoveByArrowKeys) {
    frmConfiguration& dialog = OpenSettingsDialog();
    Activate(&dialog);
    GeneralSettingsPage& page = *dialog.general;
    page.sliderAutoPreview->setValue(3);
    page.sliderABS->setValue(2);
    page.sliderWindIncrement->setValue(6);
    page.sldPromptVol->setValue(50);
    dialog.FocusBox();
    const struct {
        const char* name;
        QSlider* slider;
        int step;
        const QString* stored;
        QGroupBox* frame;
        QString caption;
    } cases[] = {
        {"preview", page.sliderAutoPreview, 3, &settings().AutoPreview, page.frameAutoPreview,
         QStringLiteral("Audio Preview:  ")},
        {"backspace", page.sliderABS, 1, &settings().AutoBackspace, page.frameAutoBackspace,
         QStringLiteral("Auto Backspace:  ")},
        {"wind", page.sliderWindIncrement, 6, &settings().WindIncrement, page.frameWindIncrement,
         QStringLiteral("Rewind/F.Fwd:  ")},
        // How the prompt volume is kept is its page's own matter.
        {"prompt volume", page.sldPromptVol, 10, nullptr, nullptr, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TabTo(c.slider));
        const int before = c.slider->value();
        Press(Qt::Key_Right);
        EXPECT_EQ(c.slider->value(), before + c.step);
        const QString value = QString::number(c.slider->value());
        if (c.stored) EXPECT_EQ(*c.stored, value);
        if (c.frame) EXPECT_EQ(c.frame->title(), c.caption + value);
        EXPECT_TRUE(c.slider->hasFocus());
    }
}

// Escape closes the settings dialog as its Close menu does, from the focus
// box, from a text box and from the locked Work Filter combo.
TEST_F(KeyboardReachTest, EscapeClosesTheSettingsDialogAsItsCloseDoes) {
    frmConfiguration& dialog = OpenSettingsDialog();
    const struct {
        const char* name;
        int page;
        std::function<QWidget*()> focus;
    } cases[] = {
        {"focus box", 0, [&]() -> QWidget* { return dialog.txtFocus; }},
        {"name box", 0, [&]() -> QWidget* { return dialog.options->txtUserName; }},
        {"work filter", 1, [&]() -> QWidget* { return dialog.workFilters->comboFilterRecall; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!dialog.isVisible()) window->cmdToolbox->click();
        ASSERT_TRUE(dialog.isVisible());
        Activate(&dialog);
        dialog.tabConfiguration->setCurrentIndex(c.page);
        c.focus()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.focus()->hasFocus());
        QSignalSpy closed(dialog.mnuClose, &QAction::triggered);
        Press(Qt::Key_Escape);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(window->isVisible());
    }
}

// The exit question gives its first button the keys; Tab goes between Yes
// and No only (what lies under the question is not seen), and No from the
// keyboard answers it.
TEST_F(KeyboardReachTest, ExitQuestionHasTheKeysOnItsButtons) {
    Exit();
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    ChooseMenuCommand(window->mnuExit);
    ASSERT_TRUE(window->frameExit->isVisible());
    EXPECT_TRUE(window->cmdExitYes->hasFocus());
    QList<QWidget*> reached;
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab}) {
        Press(key);
        reached << QApplication::focusWidget();
    }
    EXPECT_EQ(reached, (QList<QWidget*>{window->cmdExitNo, window->cmdExitYes, window->cmdExitNo,
                                        window->cmdExitYes}))
        << Names(reached);
    Press(Qt::Key_Tab);
    ASSERT_TRUE(window->cmdExitNo->hasFocus());
    Press(Qt::Key_Space);
    EXPECT_FALSE(window->frameExit->isVisible());
    EXPECT_EQ(ends, 0);
}

// The menu bar from the keyboard: a lone Alt and F10 light the File menu,
// Alt+F opens it; Escape leaves the bar (from an open menu, twice) and the
// focus goes back where it was, the focus box or the list. The captions keep
// no access keys.
TEST_F(KeyboardReachTest, MenuBarOpensFromAltAndF10) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    QMenuBar* bar = window->menuBar();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } ways[] = {
        {"Alt", Qt::Key_Alt, Qt::AltModifier, false},
        {"F10", Qt::Key_F10, Qt::NoModifier, false},
        {"Alt+F", Qt::Key_F, Qt::AltModifier, true},
    };
    QWidget* const places[] = {window->txtFocus, window->listViewInQueue};
    for (QWidget* place : places) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.name) + " from " + Name(place).toStdString());
            place->setFocus();
            ASSERT_TRUE(place->hasFocus());
            Press(way.key, way.modifiers);
            EXPECT_EQ(bar->activeAction(), window->mnuFile);
            EXPECT_EQ(window->mnuFileMenu->isVisible(), way.opens);
            if (way.opens) {
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
                QCoreApplication::processEvents();
                EXPECT_FALSE(window->mnuFileMenu->isVisible());
                EXPECT_EQ(bar->activeAction(), window->mnuFile);
            }
            Press(Qt::Key_Escape);
            EXPECT_EQ(bar->activeAction(), nullptr);
            EXPECT_TRUE(place->hasFocus()) << Name(QApplication::focusWidget()).toStdString();
        }
    }
    // F10 again, with the bar lit, leaves it.
    window->FocusBox();
    Press(Qt::Key_F10);
    ASSERT_EQ(bar->activeAction(), window->mnuFile);
    Press(Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_TRUE(window->txtFocus->hasFocus());
    for (const QAction* menu : bar->actions())
        EXPECT_FALSE(menu->text().contains(u'&')) << menu->text().toStdString();
}

// Every command of the bar is reached by the arrows from F10 or Alt+F, and
// Enter runs it.
TEST_F(KeyboardReachTest, EveryMenuCommandIsReachedFromTheKeyboard) {
    ListThreeAndShow();
    if (HasFatalFailure()) return;
    QMenuBar* bar = window->menuBar();
    window->FocusBox();
    Press(Qt::Key_F10);
    QList<QAction*> lit{bar->activeAction()};
    for (int i = 0; i < 6; ++i) {
        Press(Qt::Key_Right);
        lit << bar->activeAction();
    }
    EXPECT_EQ(lit, (QList<QAction*>{window->mnuFile, window->mnuViewQueue, window->mnuViewCompleted,
                                    window->mnuViewFtp, window->mnuImportWork,
                                    window->mnuStreamWork, window->mnuDocuments}));
    Press(Qt::Key_Escape);

    window->FocusBox();
    Press(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(window->mnuFileMenu->isVisible());
    QList<QAction*> chosen;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window->mnuFileMenu, Qt::Key_Down);
        chosen << window->mnuFileMenu->activeAction();
    }
    EXPECT_EQ(chosen,
              (QList<QAction*>{window->mnuCheckForUpdates, window->mnuAbout, window->mnuExit}));
    QTest::keyClick(window->mnuFileMenu, Qt::Key_Escape);
    Press(Qt::Key_Escape);

    // Enter runs what is lit: a view from the bar, a command from the menu.
    QSignalSpy completed(window->mnuViewCompleted, &QAction::triggered);
    window->FocusBox();
    Press(Qt::Key_F10);
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    ASSERT_EQ(bar->activeAction(), window->mnuViewCompleted);
    Press(Qt::Key_Return);
    EXPECT_EQ(completed.count(), 1);

    dialogs.Answer(DialogAnswer::No);
    window->FocusBox();
    Press(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(window->mnuFileMenu->isVisible());
    QTest::keyClick(window->mnuFileMenu, Qt::Key_Down);
    QTest::keyClick(window->mnuFileMenu, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_TRUE(dialogs.shown().last().title.endsWith(QStringLiteral(" - Updates")));
}

} // namespace
} // namespace velmora::test
