// The dialog's pages: the tab strip and its refusals, entering WORK
// FILTERS, the date format options, and each page's layout.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTimer>

#include "config/ui/pages/dictation_source_page.h"
#include "config/ui/pages/email_alerts_page.h"
#include "config/ui/pages/general_settings_page.h"
#include "config/ui/pages/work_filters_page.h"
#include "toolbox_fixture.h"

namespace velmora::test {
namespace {

// Turns the settings dialog's pages through its tab strip and checks what entering a page does:
// which are refused, which steps run, and how the controls look. Entry steps hang on the tab
// changing, so tests go to another page before choosing the one they examine. ToolboxTest records
// the hooks' steps in `calls` and the message boxes in `dialogs`, and both are compared with their
// state before the change. Visibility checks need OpenToolbox() first, since nothing in a dialog
// that is not shown counts as visible.
void ChooseTab(frmConfiguration& dialog, ConfigPage page) {
    // Page numbers run one ahead of tab positions: page 2 is the tab at position 1.
    dialog.tabConfiguration->setCurrentIndex(int(page) - 1);
}

TEST_F(ToolboxTest, PagesAreRefusedOnlyWhileADictationIsOpen) {
    const ConfigPage pages[] = {ConfigPage::GeneralSettings, ConfigPage::WorkFilters,
                                ConfigPage::DictationSource, ConfigPage::FtpSettings,
                                ConfigPage::EmailAlerts};
    OpenToolbox();
    // The closed state comes first and lets each page open; with a dictation open two of the five
    // are refused.
    for (const bool started : {false, true}) {
        state().JobStarted = started;
        for (const ConfigPage page : pages) {
            // From a page that always opens, so each tab is a change.
            ChooseTab(*dialog, page == ConfigPage::FtpSettings ? ConfigPage::EmailAlerts
                                                               : ConfigPage::FtpSettings);
            // Read after the step aside, so it is the page that a refusal has to leave showing.
            const ConfigPage before = dialog->ShownPage();
            const qsizetype boxes = dialogs.shown().size();
            ChooseTab(*dialog, page);
            const bool refused =
                started && (page == ConfigPage::WorkFilters || page == ConfigPage::DictationSource);
            EXPECT_EQ(dialog->ShownPage(), refused ? before : page) << int(page) << started;
            // The list of boxes grows through the whole test, so only the difference counts: one
            // for a refusal, none otherwise.
            EXPECT_EQ(dialogs.shown().size(), boxes + (refused ? 1 : 0)) << int(page);
            if (refused) {
                EXPECT_EQ(dialogs.shown().last().title, page == ConfigPage::WorkFilters
                                                            ? "Velmora - Work Filters"
                                                            : "Velmora - Dictation Source");
            }
        }
    }
}

TEST_F(ToolboxTest, ReopeningShowsTheLastPageWithoutItsEntrySteps) {
    OpenToolbox();
    ChooseTab(*dialog, ConfigPage::WorkFilters);
    dialog->mnuClose->trigger();
    // Set while the dialog is closed. If reopening ran the entry steps, the page would be refused
    // with a box or the filter recalled; neither may happen.
    state().JobStarted = true;
    calls.clear();
    const qsizetype boxes = dialogs.shown().size();
    OpenToolbox();
    EXPECT_EQ(dialog->ShownPage(), ConfigPage::WorkFilters);
    EXPECT_TRUE(dialog->workFilters->isVisible());
    EXPECT_EQ(dialogs.shown().size(), boxes);
    EXPECT_FALSE(calls.contains("FilterRecall"));
}

TEST_F(ToolboxTest, EnteringWorkFiltersRecallsTheFilterAndSelectsItsNumbers) {
    settings().InQueuePathName = "Main office";
    settings().InQueuePathPool2Name = "Night shift";
    // Source choice "2" stands for the third folder, because choices count from 0. It leads to
    // "Night shift" as the shown source and to this folder as the active one.
    state().SourceFolder3 = drive.Path("Three/");
    // A number sits one position below its value in the list, as position 0 means no choice: work
    // 5 is found at 6, department 12 at 13.
    recalled.txtInQueueFilterWork = "5";
    recalled.txtInQueueFilterDepartment = "12";
    recalledSource = "2";
    window->txtFilterPoolPathChoice->setText("2");
    // Ten seconds is long enough that the timer should still be running when the page is entered,
    // so finding it stopped points to the entry steps.
    window->tmrPlaySnipet->start(10000);
    OpenToolbox();
    WorkFiltersPage& page = *dialog->workFilters;
    // The second round shows that entering again refills the lists and does not add to them: the
    // count stays at 101.
    for (int round = 0; round < 2; ++round) {
        calls.clear();
        ChooseTab(*dialog, ConfigPage::GeneralSettings);
        ChooseTab(*dialog, ConfigPage::WorkFilters);
        // The order matters as well as the steps: the work list is disabled during the pause and
        // enabled before the media is released, and the filter is recalled last. General settings,
        // passed on the way, adds no step.
        EXPECT_EQ(calls, QStringList({"StopMedia", "Disable", "Pause 0", "Enable", "ReleaseMedia",
                                      "FilterRecall"}));
        EXPECT_FALSE(window->tmrPlaySnipet->isActive());
        EXPECT_EQ(page.comboWorkCrossRef1->count(), 101);
        EXPECT_EQ(page.comboWorkCrossRef1->currentIndex(), 6);
        EXPECT_EQ(page.comboDeptCrossRef1->currentIndex(), 13);
        EXPECT_EQ(criteria.txtInQueueFilterWork, "5");
        EXPECT_EQ(criteria.txtInQueueFilterDepartment, "12");
        EXPECT_EQ(page.comboFilterPoolPath->itemText(0), "Main office");
        EXPECT_EQ(page.comboFilterPoolPath->currentText(), "Night shift");
        EXPECT_EQ(state().ActiveSourceFolder, drive.Path("Three/"));
        EXPECT_FALSE(page.cmdFilterButtons[4]->isEnabled());
        EXPECT_EQ(page.UpDown1FilterRecall->value(), 0);
        EXPECT_TRUE(page.txtInQueueFilterSecretary->isReadOnly());
        EXPECT_FALSE(state().Pausing);
    }
    // Without a stored work number the list goes back to position 0, and choosing that position
    // must not write anything into the criteria.
    recalled.txtInQueueFilterWork.clear();
    ChooseTab(*dialog, ConfigPage::GeneralSettings);
    ChooseTab(*dialog, ConfigPage::WorkFilters);
    EXPECT_EQ(page.comboWorkCrossRef1->currentIndex(), 0);
    EXPECT_EQ(criteria.txtInQueueFilterWork, "");
}

TEST_F(ToolboxTest, DateFormatRoundTrip) {
    OpenToolbox();
    GeneralSettingsPage& general = *dialog->general;
    WorkFiltersPage& filters = *dialog->workFilters;
    general.optDDMMYYYY->click();
    EXPECT_EQ(state().DateOrder, "DDMMYY");
    // This box is the stored form of the choice: unticked for day first, saved as "0", and ticked
    // for month first, saved as "1".
    EXPECT_FALSE(general.chkDateFormatMode->isChecked());
    EXPECT_EQ(filters.txtInQueueFilterDateFrom->toolTip(),
              "Recorded no earlier than this date.  Format dd/mm/yy or dd/mm/yyyy");
    // A day later (the dialog loaded yesterday): entering the page gives
    // both pickers today as their latest date.
    clock.Advance(qint64(24) * 3600 * 1000);
    ChooseTab(*dialog, ConfigPage::WorkFilters);
    EXPECT_EQ(filters.DTPickerDictatedFrom->displayFormat(), "dd/MM/yyyy");
    EXPECT_EQ(filters.DTPickerDictatedTo->displayFormat(), "dd/MM/yyyy");
    for (QDateEdit* picker : {filters.DTPickerDictatedFrom, filters.DTPickerDictatedTo}) {
        EXPECT_EQ(picker->minimumDate(), QDate(1995, 1, 1));
        // Compared with the moved clock, so a latest date fixed at load would be a day short here.
        EXPECT_EQ(picker->maximumDate(), clock.Now().date());
    }
    dialog->mnuClose->trigger();
    EXPECT_EQ(StoredField("DateFormatFlag"), "0");

    OpenToolbox();
    EXPECT_TRUE(general.optDDMMYYYY->isChecked());
    // The dialog reopened on WORK FILTERS. Leaving it makes the later choice of that tab a real
    // change, which runs its entry again.
    ChooseTab(*dialog, ConfigPage::GeneralSettings);
    general.optMMDDYYYY->click();
    EXPECT_EQ(state().DateOrder, "MMDDYY");
    EXPECT_TRUE(general.chkDateFormatMode->isChecked());
    EXPECT_EQ(filters.txtInQueueFilterDateTo->toolTip(),
              "Recorded no later than this date.  Format mm/dd/yy or mm/dd/yyyy");
    ChooseTab(*dialog, ConfigPage::WorkFilters);
    EXPECT_EQ(filters.DTPickerDictatedFrom->displayFormat(), "MM/dd/yyyy");
    // Closed through the window this time, not the menu; both ways have to store the row.
    dialog->close();
    EXPECT_EQ(StoredField("DateFormatFlag"), "1");
}

TEST_F(ToolboxTest, EmailAlertsOffersTheInstallOnlyWithoutTheAlertProgram) {
    OpenToolbox();
    for (const bool present : {true, false}) {
        state().AlertProgramPresent = present;
        // The flag is read on entering, so the page must be left and entered again after each
        // change of it.
        ChooseTab(*dialog, ConfigPage::GeneralSettings);
        ChooseTab(*dialog, ConfigPage::EmailAlerts);
        EXPECT_EQ(dialog->emailAlerts->cmdEditUserInstallClarivost->isVisible(), !present);
    }
}

TEST_F(ToolboxTest, DictationSourceShowsTheSourceRowsOnly) {
    OpenToolbox();
    ChooseTab(*dialog, ConfigPage::DictationSource);
    DictationSourcePage& page = *dialog->dictationSource;
    // This positive check shows that the page is really up; without it the hidden rows below would
    // pass on a page that never opened.
    EXPECT_TRUE(page.framePoolPaths->isVisible());
    EXPECT_FALSE(page.frameTallywrightPaths->isVisible());
    EXPECT_FALSE(page.txtTallywrightMirotanName->isVisible());
    EXPECT_FALSE(page.cmdTimeOffsetAdjust[1]->isVisible());
    EXPECT_FALSE(page.frameFilePaths->isVisible());
}

// What of a check box or option button is cut by its own edges: its mark
// or its caption's line. Empty when it is whole.
QString CutPart(QAbstractButton* button) {
    const bool option = qobject_cast<QRadioButton*>(button) != nullptr;
    // Other buttons have no mark of their own and count as whole.
    if (!option && !qobject_cast<QCheckBox*>(button)) return QString();
    QStyleOptionButton look;
    // initFrom copies the size, state and font details but not the caption, which is set by hand
    // below.
    look.initFrom(button);
    look.text = button->text();
    // The style says where it would draw the mark, in the button's own coordinates, so the
    // rectangle can be held against rect().
    const QRect mark = button->style()->subElementRect(
        option ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &look, button);
    if (!button->rect().contains(mark)) return QStringLiteral("its mark");
    // Only the height is tested here; the width of a caption is checked by the layout test through
    // the size hint.
    if (!button->text().isEmpty() && button->fontMetrics().height() > button->height())
        return QStringLiteral("its caption");
    return QString();
}

// Every shown control of each page is whole at the dialog's size: it lies
// inside its parent, a caption is shown whole and a check box or option
// button holds its mark; the pages lie inside the dialog. A picture of each
// page is kept for looking at.
TEST_F(ToolboxTest, EachPageFitsTheDialog) {
    OpenToolbox();
    const QString pictures = QStringLiteral(VELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(pictures);
    const ConfigPage pages[] = {ConfigPage::GeneralSettings, ConfigPage::WorkFilters,
                                ConfigPage::DictationSource, ConfigPage::FtpSettings,
                                ConfigPage::EmailAlerts};
    for (const ConfigPage page : pages) {
        ChooseTab(*dialog, page);
        // On a refused page the loop would measure the wrong controls, so the test stops.
        ASSERT_EQ(dialog->ShownPage(), page);
        SCOPED_TRACE(dialog->tabConfiguration->tabText(int(page) - 1).toStdString());
        QWidget* client = dialog->centralWidget();
        for (QWidget* w : client->findChildren<QWidget*>()) {
            // Leaves out the controls of pages not showing and separate windows, whose geometry is
            // not relative to a parent.
            if (!w->isVisible() || !w->parentWidget() || w->isWindow()) continue;
            const QRect inParent = w->parentWidget()->rect();
            // geometry() is given in the parent's coordinates, so it compares directly with the
            // parent's own rectangle.
            EXPECT_TRUE(inParent.contains(w->geometry()))
                << w->objectName().toStdString() << " in "
                << w->parentWidget()->objectName().toStdString();
            // Captions are shown whole.
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
                EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
            }
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                const QString cut = CutPart(button);
                EXPECT_TRUE(cut.isEmpty()) << w->objectName().toStdString() << " cuts "
                                           << cut.toStdString() << " (" << w->height() << " px)";
            }
        }
        // The checks above do not stop the test, so the picture is also taken of a page that
        // failed them.
        dialog->grab().save(pictures + QStringLiteral("/toolbox-page-%1.png").arg(int(page)));
    }
}

} // namespace
} // namespace velmora::test
