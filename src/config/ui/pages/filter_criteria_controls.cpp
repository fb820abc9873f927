/*
 * Turns what the user types, picks or ticks into work filter criteria, with each box or check
 * bound to one member of the live criteria object. The bindings listen to signals that code-made
 * changes raise too, so ShowCriteria, WriteBox and the date pickers need only set a control and
 * the value reaches the criteria through the same input rule as typing. The two cross-reference
 * combos sit one step further out: a choice writes its number into the locked box, and that box's
 * binding stores it. Callbacks such as focusBox may be set after construction, as they are looked
 * up at the time of use.
 */
#include "config/ui/pages/filter_criteria_controls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "config/date_format.h"
#include "settings/work_filter_criteria.h"
#include "shell/form_builder.h"

namespace velmora {

namespace {

// Returns just the box. The label can be reached later through labelName, as the constructor does
// for the Reference heading.
QLineEdit* LabelledBox(QWidget* page, const char* name, const char* label, const char* labelName,
                       int top, int width, const QString& tip) {
    form::Label(page, labelName, QString::fromLatin1(label), 5400, top + 60, 1500, 195);
    QLineEdit* box = form::Box(page, name, QString(), 6960, top, width, 315);
    box->setToolTip(tip);
    return box;
}

} // namespace

// --- One Worktype or Department pair -------------------------------------------

CrossReferenceCriterion::CrossReferenceCriterion(QComboBox* combo, QLineEdit* box, QObject* parent)
    : QObject(parent), combo_(combo), box_(box) {
    // This comes first because a combo has no lineEdit() until it is editable. NoInsert keeps
    // Enter from adding the typed text as an item, which would upset the tie between position and
    // number.
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setFocusPolicy(Qt::StrongFocus);
    combo_->lineEdit()->setReadOnly(true);
    box_->setReadOnly(true);
    // The list's opening unlocks the edit field, whichever way it opens.
    combo_->view()->installEventFilter(this);
    box_->installEventFilter(this);
    // Qt raises activated for a user's choice, even of the item already current, but not for
    // setCurrentIndex. That is why SelectCriterion has to call Click itself.
    connect(combo_, &QComboBox::activated, this, [this] { Click(); });
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& typed) { Change(typed); });
}

bool CrossReferenceCriterion::IsLocked() const {
    return combo_->lineEdit()->isReadOnly();
}

// Adding the first item to an empty combo makes it current, so the index is put back to -1 at the
// end. Otherwise an empty box, whose position is 0, would look already chosen to SelectCriterion
// and Click would not run.
void CrossReferenceCriterion::Fill(const QStringList& names) {
    combo_->clear();
    combo_->addItem(QString());
    combo_->addItems(names);
    combo_->setCurrentIndex(-1);
}

// With 100 names the combo counts 101 items, so positions 0 to 100 are accepted. A box holding 7
// leads to position 8. When the choice changes, Click also rewrites the box and moves the focus,
// even though no user acted.
void CrossReferenceCriterion::SelectCriterion() {
    const int position = PositionForCriterion(box_->text());
    if (position < 0 || position >= combo_->count()) return;
    if (position == combo_->currentIndex()) return;
    combo_->setCurrentIndex(position);
    Click();
}

void CrossReferenceCriterion::DropDown() {
    combo_->lineEdit()->setReadOnly(false);
}

// Locks the edit field that DropDown opened, then writes the number of the chosen position into
// the box. For a box bound by FilterCriteriaControls, that write is what updates the criteria.
void CrossReferenceCriterion::Click() {
    combo_->lineEdit()->setReadOnly(true);
    box_->setText(CriterionForPosition(combo_->currentIndex()));
    if (focusBox) focusBox();
}

// Writes only when the text was altered, as setText would otherwise move the cursor to the end on
// each keystroke. It does not raise textEdited, so this handler is not entered again.
void CrossReferenceCriterion::Change(const QString& typed) {
    const QString kept = CrossReferenceComboText(typed);
    if (kept != typed) combo_->lineEdit()->setText(kept);
}

// The view's Show event is only observed and goes on to the view, whereas the press on the box is
// swallowed by returning true.
bool CrossReferenceCriterion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == combo_->view() && event->type() == QEvent::Show) DropDown();
    if (watched == box_ && event->type() == QEvent::MouseButtonPress) {
        // The locked box hands the focus on and stays as it is.
        if (focusBox) focusBox();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// --- The criteria controls ------------------------------------------------------------

FilterCriteriaControls::FilterCriteriaControls(WorkFilterCriteria& criteria, const PageControls& c)
    : QObject(c.page), criteria_(criteria) {
    QWidget* page = c.page;
    txtInQueueFilterAuthor =
        LabelledBox(page, "txtInQueueFilterAuthor", "Author Name", "lblFilterAuthor", 960, 2055,
                    QStringLiteral("View dictations by this author"));
    txtInQueueFilterAuthorID =
        LabelledBox(page, "txtInQueueFilterAuthorID", "Pin", "lblFilterAuthorID", 1440, 2055,
                    QStringLiteral("View dictations with this Auth PIN"));
    txtInQueueFilterSubject =
        LabelledBox(page, "txtInQueueFilterSubject", "Reference", "lblFilterSubject", 1920, 2055,
                    QStringLiteral("View dictations with this Reference Number only"));
    // The label is found by the name passed to LabelledBox just above, so the two names must stay
    // the same; the next statement uses the pointer without a test.
    lblFilterSubject = page->findChild<QLabel*>(QStringLiteral("lblFilterSubject"));
    // The heading it shows is any text the user typed.
    lblFilterSubject->setTextFormat(Qt::PlainText);
    txtInQueueFilterSaved =
        LabelledBox(page, "txtInQueueFilterSaved", "Transcriptionist", "lblFilterSaved", 2400, 2055,
                    QStringLiteral("View dictations saved or completed by this transcriptionist"));
    txtInQueueFilterSystemID =
        LabelledBox(page, "txtInQueueFilterSystemID", "File", "lblFilterSystemID", 2880, 2055,
                    QStringLiteral("View dictations with this File Number"));
    txtInQueueFilterLength =
        LabelledBox(page, "txtInQueueFilterLength", "Length", "lblFilterLength", 3360, 375,
                    QStringLiteral("View dictations less than or equal to this many minutes"));

    txtInQueueFilterWork = form::Box(page, "txtInQueueFilterWork", QString(), 1680, 1080, 375, 315);
    txtInQueueFilterDepartment =
        form::Box(page, "txtInQueueFilterDepartment", QString(), 1680, 1560, 375, 315);
    // Each number box runs from 1680 to 1680 + 375 = 2055, exactly where its combo begins, so the
    // pair reads as one control.
    form::Place(c.comboWorkCrossRef1, 2055, 1080, 2295, 315);
    form::Place(c.comboDeptCrossRef1, 2055, 1560, 2295, 315);
    for (auto [box, combo, tip] :
         {std::tuple{txtInQueueFilterWork, c.comboWorkCrossRef1,
                     QStringLiteral("View dictations with this Work Number")},
          std::tuple{txtInQueueFilterDepartment, c.comboDeptCrossRef1,
                     QStringLiteral("View dictations with this Dept Number")}}) {
        box->setToolTip(tip);
        combo->setToolTip(tip);
    }
    work = new CrossReferenceCriterion(c.comboWorkCrossRef1, txtInQueueFilterWork, this);
    dept = new CrossReferenceCriterion(c.comboDeptCrossRef1, txtInQueueFilterDepartment, this);
    // The lambda goes through Focus, which looks up focusBox when called. A copy of focusBox taken
    // here would still be empty.
    for (CrossReferenceCriterion* pair : {work, dept})
        pair->focusBox = [this] { Focus(); };

    txtInQueueFilterSecretary = c.txtInQueueFilterSecretary;
    txtInQueueFilterSecretary->setToolTip(QStringLiteral(
        "Clear this field to view dictations regardless of Exclusive Assignment Number.  Set to 0 "
        "to view dictations available to any transcriptionist, or set to a Tran ID (1-89) to view "
        "dictations exclusively assigned to that transcriptionist"));
    txtInQueueFilterDateFrom = c.txtInQueueFilterDateFrom;
    txtInQueueFilterDateTo = c.txtInQueueFilterDateTo;
    DTPickerDictatedFrom = c.DTPickerDictatedFrom;
    DTPickerDictatedTo = c.DTPickerDictatedTo;

    chkInQueueFilterPriority = form::Check(page, "chkInQueueFilterPriority",
                                           QStringLiteral("Priority Only"), 120, 3060, 1500, 255);
    chkInQueueFilterPriority->setToolTip(QStringLiteral("View priority dictations only"));
    chkInQueueFilterSavedOnly = form::Check(page, "chkInQueueFilterSavedOnly",
                                            QStringLiteral("Saved Only"), 1680, 3060, 1500, 255);
    chkInQueueFilterSavedOnly->setToolTip(QStringLiteral("View saved dictations only"));
    chkInQueueFilterExcAsgPlusAny = form::Check(page, "chkInQueueFilterExcAsgPlusAny",
                                                QStringLiteral("Plus Any"), 0, 0, 1500, 255);
    chkInQueueFilterExcAsgPlusAny->setToolTip(
        QStringLiteral("In addition to dictations assigned to the exclusively assigned "
                       "transcriptionist, view dictations assigned to anyone"));
    // Though hidden, this check is bound below like the others, so its criterion can still be
    // shown and written by code.
    chkInQueueFilterExcAsgPlusAny->hide();

    using C = WorkFilterCriteria;
    // Every control must exist by now. The order of these calls is also the order in which
    // ShowCriteria fills the boxes.
    BindText(txtInQueueFilterAuthor, kNameBoxLength, &C::txtInQueueFilterAuthor);
    BindText(txtInQueueFilterSaved, kNameBoxLength, &C::txtInQueueFilterSaved);
    BindText(txtInQueueFilterDateFrom, kDateBoxLength, &C::txtInQueueFilterDateFrom);
    BindText(txtInQueueFilterDateTo, kDateBoxLength, &C::txtInQueueFilterDateTo);
    BindNumeric(txtInQueueFilterAuthorID, CriteriaBox::AuthorID, &C::txtInQueueFilterAuthorID);
    BindNumeric(txtInQueueFilterSystemID, CriteriaBox::SystemID, &C::txtInQueueFilterSystemID);
    BindNumeric(txtInQueueFilterLength, CriteriaBox::Length, &C::txtInQueueFilterLength);
    BindNumeric(txtInQueueFilterSubject, CriteriaBox::Subject, &C::txtInQueueFilterSubject);
    BindNumeric(txtInQueueFilterWork, CriteriaBox::Work, &C::txtInQueueFilterWork);
    BindNumeric(txtInQueueFilterDepartment, CriteriaBox::Department,
                &C::txtInQueueFilterDepartment);
    BindNumeric(txtInQueueFilterSecretary, CriteriaBox::Secretary, &C::txtInQueueFilterSecretary);
    BindCheck(chkInQueueFilterPriority, &C::chkInQueueFilterPriority);
    BindCheck(chkInQueueFilterSavedOnly, &C::chkInQueueFilterSavedOnly);
    BindCheck(chkInQueueFilterExcAsgPlusAny, &C::chkInQueueFilterExcAsgPlusAny);

    // A date reaches its box by two ways: dateChanged for a new date, and a mouse press for the
    // date already shown, which raises no change. The inner edit field gets its own presses, so it
    // needs the filter as well.
    for (QDateEdit* picker : {DTPickerDictatedFrom, DTPickerDictatedTo}) {
        connect(picker, &QDateEdit::dateChanged, this, [this, picker] { WritePickedDate(picker); });
        picker->installEventFilter(this);
        if (auto* text = picker->findChild<QLineEdit*>()) text->installEventFilter(this);
    }
}

void FilterCriteriaControls::Focus() {
    if (focusBox) focusBox();
}

// Listens to textChanged rather than textEdited, so text set by code is stored too. The member
// pointer kept in boxes_ is the key by which WriteBox finds the box.
void FilterCriteriaControls::BindText(QLineEdit* box, int maxLength,
                                      QString WorkFilterCriteria::*field) {
    box->setMaxLength(maxLength);
    boxes_.emplace_back(field, box);
    connect(box, &QLineEdit::textChanged, this,
            [this, field](const QString& text) { criteria_.*field = text; });
}

void FilterCriteriaControls::BindNumeric(QLineEdit* box, CriteriaBox rule,
                                         QString WorkFilterCriteria::*field) {
    box->setMaxLength(MaxBoxLength(rule));
    boxes_.emplace_back(field, box);
    // Refused text never reaches the criteria. Setting the kept text raises textChanged again from
    // inside this handler, and that inner pass stores it. The range message comes from the outer
    // pass alone, so it appears once. This relies on the rule accepting its own result; a rule
    // that kept altering it would recurse without end.
    connect(box, &QLineEdit::textChanged, this, [this, box, rule, field](const QString& text) {
        const BoxRuleResult kept = ApplyBoxRule(rule, text);
        if (kept.text == text) {
            criteria_.*field = text;
            return;
        }
        if (kept.overRange && tellExcAsgRange) tellExcAsgRange();
        // The cut is a change of its own, which passes the rule.
        box->setText(kept.text);
    });
}

// The value follows toggled, which code raises as well, but the focus follows clicked, so
// ShowCriteria and WriteCheck do not move it. On a user's click toggled comes first, so the
// criterion is already stored when the focus moves.
void FilterCriteriaControls::BindCheck(QCheckBox* check, bool WorkFilterCriteria::*field) {
    checks_.emplace_back(field, check);
    connect(check, &QCheckBox::toggled, this, [this, field](bool on) { criteria_.*field = on; });
    connect(check, &QCheckBox::clicked, this, [this] { Focus(); });
}

// Values pass the input rules on their way, so a criterion that its rule alters comes back
// altered. The combos are not moved here; SelectCriterion does that from the text of the number
// boxes.
void FilterCriteriaControls::ShowCriteria() {
    // A copy: each box writes its own member back as it is set.
    const WorkFilterCriteria c = criteria_;
    for (const auto& [field, check] : checks_)
        check->setChecked(c.*field);
    for (const auto& [field, box] : boxes_)
        box->setText(c.*field);
}

// The criteria change only through the box's own handler. A member that was never bound to a box
// is passed over silently.
void FilterCriteriaControls::WriteBox(QString WorkFilterCriteria::*field, const QString& text) {
    for (const auto& [bound, box] : boxes_)
        if (bound == field) box->setText(text);
}

void FilterCriteriaControls::WriteCheck(bool WorkFilterCriteria::*field, bool checked) {
    for (const auto& [bound, check] : checks_)
        if (bound == field) check->setChecked(checked);
}

// Any picker other than DTPickerDictatedFrom is taken as the To picker. The criterion is stored by
// the box's binding, as for typed text.
void FilterCriteriaControls::WritePickedDate(QDateEdit* picker) {
    QLineEdit* box =
        picker == DTPickerDictatedFrom ? txtInQueueFilterDateFrom : txtInQueueFilterDateTo;
    box->setText(FilterDateText(picker->date(), dateOrder ? dateOrder() : QString()));
}

// The heading goes into the middle of the tip: "Claim" gives "View dictations with this Claim
// number only".
void FilterCriteriaControls::ShowReferenceHeading(const QString& heading) {
    if (lblFilterSubject) lblFilterSubject->setText(heading);
    txtInQueueFilterSubject->setToolTip(QStringLiteral("View dictations with this ") + heading +
                                        QStringLiteral(" number only"));
}

bool FilterCriteriaControls::eventFilter(QObject* watched, QEvent* event) {
    // Any button, anywhere on the picker.
    if (event->type() == QEvent::MouseButtonPress) {
        // The parent test catches presses on the picker's inner edit field. The event is passed
        // on, so the picker still reacts; if the press then changes the date, dateChanged writes
        // the box a second time with the new one.
        for (QDateEdit* picker : {DTPickerDictatedFrom, DTPickerDictatedTo})
            if (watched == picker || watched->parent() == picker) WritePickedDate(picker);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
