/*
 * Builds the WORK FILTERS page and guards its two upper combos against stray changes. The
 * constructor makes the widgets first, then hands them to the criteria controls, and puts the
 * event filter on the combos near the end. Each of these combos has a lock that starts closed; a
 * mouse press, F4 or Alt+Down opens it, and while it is closed the event filter swallows wheel
 * turns and keys other than Tab. Choosing a source closes that lock and passes the focus on,
 * whereas the work filter's lock closes through LockFilterRecall or when the pointer crosses the
 * name frame.
 */
#include "config/ui/pages/work_filters_page.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "config/date_format.h"
#include "config/ui/pages/filter_criteria_controls.h"
#include "settings/work_filter_criteria.h"
#include "shell/form_builder.h"
#include "shell/tab_stops.h"

namespace velmora {

namespace {

// The format set here holds until SetPickerFormat replaces it with the caller's.
QDateEdit* Picker(QWidget* parent, const char* name, int left, int top) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    form::Place(picker, left, top, 1575, 315);
    return picker;
}

} // namespace

// The criteria are kept by reference, so they must outlive the page.
WorkFiltersPage::WorkFiltersPage(WorkFilterCriteria& criteria, QWidget* parent)
    : QFrame(parent), criteria_(criteria) {
    setObjectName(QStringLiteral("frameWorkFilters"));
    setFrameShape(QFrame::NoFrame);
    form::Place(this, 120, 360, 9855, 5700);

    form::Label(this, "lblFilterRecall", QStringLiteral("Work Filter"), 120, 180, 1500, 195);
    comboFilterRecall = form::Combo(this, "comboFilterRecall", 1680, 120, 3495, 315);
    UpDown1FilterRecall = new QSpinBox(this);
    UpDown1FilterRecall->setObjectName(QStringLiteral("UpDown1FilterRecall"));
    // The value rests at 0 with one step either way. At 1 or -1 the same arrow has nowhere further
    // to go until the value is put back to 0.
    UpDown1FilterRecall->setRange(-1, 1);
    UpDown1FilterRecall->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    form::Place(UpDown1FilterRecall, 5235, 120, 600, 315);
    // Called after the combo and the arrows exist, because it also sets their tool tips.
    BuildFilterButtons();

    form::Label(this, "lblFilterPoolPath", QStringLiteral("Dictation Source"), 120, 660, 1500, 195);
    comboFilterPoolPath = form::Combo(this, "comboFilterPoolPath", 1680, 600, 3495, 315);
    form::Label(this, "lblWorkCrossRef1", QStringLiteral("Worktype"), 120, 1140, 1500, 195);
    comboWorkCrossRef1 = form::Combo(this, "comboWorkCrossRef1", 1680, 1080, 3495, 315);
    form::Label(this, "lblDeptCrossRef1", QStringLiteral("Department"), 120, 1620, 1500, 195);
    comboDeptCrossRef1 = form::Combo(this, "comboDeptCrossRef1", 1680, 1560, 3495, 315);

    form::Label(this, "lblDictatedFrom", QStringLiteral("Dictated From"), 120, 2100, 1500, 195);
    txtInQueueFilterDateFrom =
        form::Box(this, "txtInQueueFilterDateFrom", QString(), 1680, 2040, 1575, 315);
    DTPickerDictatedFrom = Picker(this, "DTPickerDictatedFrom", 3360, 2040);
    form::Label(this, "lblDictatedTo", QStringLiteral("Dictated To"), 120, 2580, 1500, 195);
    txtInQueueFilterDateTo =
        form::Box(this, "txtInQueueFilterDateTo", QString(), 1680, 2520, 1575, 315);
    DTPickerDictatedTo = Picker(this, "DTPickerDictatedTo", 3360, 2520);
    // Never seen by the user, but the criteria controls are given a box for this criterion like
    // the others.
    txtInQueueFilterSecretary =
        form::Box(this, "txtInQueueFilterSecretary", QString(), 0, 0, 255, 285);
    txtInQueueFilterSecretary->hide();
    // The combos, boxes and pickers passed here must already be made, since their pointers are
    // taken at this moment.
    criteriaControls = new FilterCriteriaControls(
        criteria_, {this, comboWorkCrossRef1, comboDeptCrossRef1, txtInQueueFilterDateFrom,
                    txtInQueueFilterDateTo, DTPickerDictatedFrom, DTPickerDictatedTo,
                    txtInQueueFilterSecretary});

    // The criteria stand in two columns whose rows do not line up: each is
    // read down before the next.
    const FilterCriteriaControls& c = *criteriaControls;
    ReadAsOneColumn({c.txtInQueueFilterWork, comboWorkCrossRef1, c.txtInQueueFilterDepartment,
                     comboDeptCrossRef1, txtInQueueFilterDateFrom, DTPickerDictatedFrom,
                     txtInQueueFilterDateTo, DTPickerDictatedTo, c.chkInQueueFilterPriority,
                     c.chkInQueueFilterSavedOnly},
                    QStringLiteral("criteria left"));
    ReadAsOneColumn({c.txtInQueueFilterAuthor, c.txtInQueueFilterAuthorID,
                     c.txtInQueueFilterSubject, c.txtInQueueFilterSaved, c.txtInQueueFilterSystemID,
                     c.txtInQueueFilterLength},
                    QStringLiteral("criteria right"));

    LockCombos();

    // activated is sent for the user's own choice, not for setCurrentIndex, so code that picks a
    // source itself must call the Click method too.
    connect(comboFilterPoolPath, &QComboBox::activated, this,
            [this] { comboFilterPoolPath_Click(); });
}

// The lock closes before the focus is considered, so it is closed even when the method returns
// early.
void WorkFiltersPage::comboFilterPoolPath_Click() {
    filterPoolPathLocked_ = true;
    // An unset hook counts as "not shown"; both hooks are tested because calling an empty
    // std::function throws.
    if (dictationSourceShown && dictationSourceShown()) return;
    if (focusBox) focusBox();
}

void WorkFiltersPage::comboFilterPoolPath_Change() {
    comboFilterPoolPath->hidePopup();
    if (comboFilterPoolPath->count() > 0) {
        comboFilterPoolPath->setCurrentIndex(0);
        // setCurrentIndex does not send activated, so the lock and the focus are handled by a
        // direct call.
        comboFilterPoolPath_Click();
    }
    // Outside the count test, so an empty list passes the focus on as well.
    if (focusBox) focusBox();
}

void WorkFiltersPage::comboWorkCrossRef1_Click() {
    criteriaControls->work->Click();
}

void WorkFiltersPage::comboDeptCrossRef1_Click() {
    criteriaControls->dept->Click();
}

void WorkFiltersPage::FillCrossReferences(const QStringList& work, const QStringList& dept) {
    criteriaControls->work->Fill(work);
    criteriaControls->dept->Fill(dept);
}

void WorkFiltersPage::SelectFilterCrossReferences() {
    criteriaControls->work->SelectCriterion();
    criteriaControls->dept->SelectCriterion();
}

void WorkFiltersPage::SetPickerFormat(const QString& format, const QDate& today) {
    for (QDateEdit* picker : {DTPickerDictatedFrom, DTPickerDictatedTo}) {
        picker->setDisplayFormat(format);
        picker->setMinimumDate(EarliestFilterDate());
    }
    // Only From gets its latest date here; To keeps the one ResetPickers gave it. If the page was
    // entered on the 5th and the format changes on the 6th, From reaches the 6th and To still ends
    // on the 5th.
    DTPickerDictatedFrom->setMaximumDate(today);
    DTPickerDictatedFrom->update();
    DTPickerDictatedTo->update();
}

void WorkFiltersPage::ResetPickers(const QString& format, const QDate& today) {
    SetPickerFormat(format, today);
    DTPickerDictatedTo->setMaximumDate(today);
    DTPickerDictatedTo->update();
}

// --- The name frame and the combos' locks -----------------------------------------

void WorkFiltersPage::BuildFilterButtons() {
    frameWorkFilterName = form::Frame(this, "frameWorkFilterName", 60, 60, 9735, 795);
    frameWorkFilterName->setAutoFillBackground(true);
    frameWorkFilterName->setStyleSheet(QStringLiteral("background-color: #FFFFE1;"));
    // Without tracking, move events come only while a button is held, and merely passing over the
    // frame would not lock the work filter combo again.
    frameWorkFilterName->setMouseTracking(true);
    frameWorkFilterName->installEventFilter(this);
    // The frame is made after the work filter combo and the arrows and spans their area, so it has
    // to go beneath them or it would cover them.
    frameWorkFilterName->lower();
    // The order matters: a button's place here becomes its "index" property and its slot in
    // cmdFilterButtons, and slot 4 is disabled below as Paste.
    const std::pair<const char*, const char*> buttons[] = {
        {"Add New", "Add a New Filter"},
        {"Save Changes", "Save changes to the Current Filter"},
        {"Delete", "Delete the Current Filter"},
        {"Copy", "Copy the Current Filter Data to Memory"},
        {"Paste", "Paste the Current Filter Data from Memory"},
        {"Defaults", "Set the Current Filter to Defaults"}};
    for (int i = 0; i < 6; ++i) {
        // Two rows of three: for i = 4 the column is 1 and the row 1, which gives left 7260 and
        // top 495. All six share one object name and are told apart by "index".
        QPushButton* b =
            form::Button(this, "cmdFilterButtons", QString::fromLatin1(buttons[i].first),
                         6000 + (i % 3) * 1260, 120 + (i / 3) * 375, 1200, 315);
        b->setProperty("index", i);
        b->setToolTip(QString::fromLatin1(buttons[i].second));
        cmdFilterButtons[std::size_t(i)] = b;
    }
    // Only a Copy gives Paste something to paste.
    cmdFilterButtons[4]->setEnabled(false);
    comboFilterRecall->setToolTip(QStringLiteral("Select Filter to Edit or Delete"));
    UpDown1FilterRecall->setToolTip(QStringLiteral(
        "Change the Position of the Current Work Filter (move it higher or lower in the Work "
        "Filters list)"));
}

void WorkFiltersPage::LockCombos() {
    comboFilterPoolPath->setToolTip(
        QStringLiteral("The source of the dictation files for this filter"));
    for (QComboBox* combo : {comboFilterRecall, comboFilterPoolPath})
        combo->installEventFilter(this);
    // Text typed into the open list reaches its view, not the combo.
    filterPoolPathView_ = comboFilterPoolPath->view();
    // The stored pointer is what eventFilter compares with, so it never has to ask the combo for
    // its view.
    filterPoolPathView_->installEventFilter(this);
}

namespace {

bool IsTabKey(const QEvent* event) {
    // The cast is unchecked, so this may be called for key events only.
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

bool TypesText(const QEvent* event) {
    // The type is tested before the cast. Arrow keys carry no text, and Enter, Escape and Tab
    // carry control characters, so none of them counts as typing.
    if (event->type() != QEvent::KeyPress) return false;
    const QString text = static_cast<const QKeyEvent*>(event)->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

// Any combo other than these two counts as unlocked.
bool WorkFiltersPage::IsLocked(const QComboBox* combo) const {
    if (combo == comboFilterRecall) return filterRecallLocked_;
    if (combo == comboFilterPoolPath) return filterPoolPathLocked_;
    return false;
}

bool WorkFiltersPage::eventFilter(QObject* watched, QEvent* event) {
    // A list opened and closed without a choice is locked again as soon as
    // the pointer passes over the name frame.
    if (watched == frameWorkFilterName) {
        // Only the work filter combo is locked here; the source combo's lock closes in its Click.
        // The event itself still goes on.
        if (event->type() == QEvent::MouseMove) filterRecallLocked_ = true;
        return QFrame::eventFilter(watched, event);
    }
    // Typing into the source combo while its list is open picks the first
    // source, whatever the letters.
    if (watched && watched == filterPoolPathView_) {
        if (!TypesText(event)) return QFrame::eventFilter(watched, event);
        comboFilterPoolPath_Change();
        return true;
    }
    auto* combo = qobject_cast<QComboBox*>(watched);
    // The cast gives null for an object that is not a combo, and that ends here as well.
    if (combo != comboFilterRecall && combo != comboFilterPoolPath)
        return QFrame::eventFilter(watched, event);
    // Applies while the lock is open; typing into the locked source combo falls through to the
    // switch and is swallowed there.
    if (combo == comboFilterPoolPath && !filterPoolPathLocked_ && TypesText(event)) {
        comboFilterPoolPath_Change();
        return true;
    }
    bool opening = event->type() == QEvent::MouseButtonPress;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        opening = key->key() == Qt::Key_F4 ||
                  (key->modifiers() & Qt::AltModifier && key->key() == Qt::Key_Down);
    }
    // Must come before the switch: F4 on a locked combo opens the lock first and then passes the
    // test below. In the other order the key would be swallowed and the list could not be opened
    // from the keyboard.
    if (opening) (combo == comboFilterRecall ? filterRecallLocked_ : filterPoolPathLocked_) = false;
    switch (event->type()) {
    case QEvent::KeyPress:
        // Tab still moves on from a locked combo.
        if (IsTabKey(event)) break;
        // Letters and arrows would change the choice of a closed combo, so returning true keeps
        // them from reaching it.
        if (IsLocked(combo)) return true;
        break;
    case QEvent::Wheel:
        // A closed combo also changes its choice when the wheel turns over it.
        if (IsLocked(combo)) return true;
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace velmora
