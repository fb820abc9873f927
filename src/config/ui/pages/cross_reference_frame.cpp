/*
 * Lets the user give names to Work and Dept numbers, showing one number's names at a time and
 * storing a name when its box is left. The number combo and the name combos steer each other: user
 * picks and Choose end in the _Click handlers, which reread the rows, fill the boxes through
 * ShowRow and move a partner combo. current_ is the row whose names stand in the boxes, and the
 * row a save writes to. workEditing_ and deptEditing_ mark a box whose name is still to be stored;
 * LeaveNameBoxes settles both before a pick or a clear goes on. Activate must run before there is
 * anything to choose.
 */
#include "config/ui/pages/cross_reference_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include "config/ui/pages/filter_criteria_controls.h"
#include "platform/core/dialogs.h"
#include "settings/run_state.h"
#include "shell/form_builder.h"

namespace velmora {

namespace {

// The combo is 2655 wide and the name box laid over it 2355, both from 120, so the last 300 at the
// right stay uncovered for the drop-down arrow.
QComboBox* NameCombo(QWidget* parent, const char* name, int top, const QString& tip) {
    QComboBox* combo = form::Combo(parent, name, 120, top, 2655, 315);
    // Its edit text is the program's alone; the name box covers it.
    combo->setEditable(true);
    // Nothing typed may become an item, because a position in this list is also used as a position
    // in the number list. Read-only stops the user alone; setEditText still works from code.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setReadOnly(true);
    combo->setToolTip(tip);
    return combo;
}

// The small "Clear" at the right end of a name row.
QToolButton* ClearButton(QWidget* parent, const char* name, int top, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("Clear"));
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(tip);
    // The right edge is 2115 + 660 = 2775, the same as that of the name combo below, 120 + 2655.
    form::Place(button, 2115, top, 660, 255);
    return button;
}

QLineEdit* NameBox(QWidget* parent, const char* name, int top, const QString& tip) {
    QLineEdit* box = form::Box(parent, name, QString(), 120, top, 2355, 315);
    box->setMaxLength(30);
    box->setToolTip(tip);
    return box;
}

// The keys that open a combo's list.
bool OpensList(const QKeyEvent& key) {
    return key.key() == Qt::Key_F4 || ((key.key() == Qt::Key_Down || key.key() == Qt::Key_Up) &&
                                       key.modifiers().testFlag(Qt::AltModifier));
}

} // namespace

// Only creates and places the controls. The lists stay empty until Activate fills them.
CrossReferenceFrame::CrossReferenceFrame(SettingsDatabase& database, Dialogs& dialogs,
                                         RunState& state, QWidget* parent)
    : QGroupBox(QStringLiteral("Work/Dept Cross References"), parent), table_(database),
      dialogs_(dialogs), state_(state) {
    setObjectName(QStringLiteral("frameWorkXRef"));
    form::Place(this, 6840, 2280, 2895, 2640);
    Build();
}

void CrossReferenceFrame::Build() {
    const QString numberTip = QStringLiteral("Select a Work or Dept number");
    lblReferenceNumber = form::Label(this, "lblReferenceNumber", QStringLiteral("Work/Dept Number"),
                                     120, 300, 1455, 195);
    lblReferenceNumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    comboWorkXRefNumericSorter =
        form::Combo(this, "comboWorkXRefNumericSorter", 1620, 240, 900, 315);
    comboWorkXRefNumericSorter->setToolTip(numberTip);
    // Made after its combo, because a later sibling lies on top in Qt. It is 600 wide over a combo
    // of 900, which leaves the arrow free. The name boxes below depend on the same order of
    // creation.
    txtWorkXRefNumericSorter =
        form::Box(this, "txtWorkXRefNumericSorter", QString(), 1620, 240, 600, 315);
    txtWorkXRefNumericSorter->setReadOnly(true);
    txtWorkXRefNumericSorter->setToolTip(numberTip);
    // It only shows the number chosen: the combo under it is the one stop
    // of the pair, and takes the keys.
    txtWorkXRefNumericSorter->setFocusPolicy(Qt::NoFocus);

    const QString workTip = QStringLiteral(
        "Enter a name to display in the Work column of the Available and Completed Work lists "
        "instead of the Work Number shown above");
    const QString deptTip = QStringLiteral(
        "Enter a name to display in the Dept column of the Available and Completed Work lists "
        "instead of the Dept Number shown above");
    lblWorkCrossReference = form::Label(
        this, "lblWorkCrossReference", QStringLiteral("Work Cross Reference"), 120, 660, 1935, 195);
    cmdWorkClear =
        ClearButton(this, "cmdWorkClear", 630, QStringLiteral("Clear all Work cross references"));
    comboWorkCrossRef = NameCombo(this, "comboWorkCrossRef", 900, workTip);
    txtWorkXRef = NameBox(this, "txtWorkXRef", 900, workTip);
    lblDeptCrossReference =
        form::Label(this, "lblDeptCrossReference", QStringLiteral("Dept Cross Reference"), 120,
                    1320, 1935, 195);
    cmdDeptClear =
        ClearButton(this, "cmdDeptClear", 1290, QStringLiteral("Clear all Dept cross references"));
    comboDeptCrossRef = NameCombo(this, "comboDeptCrossRef", 1560, deptTip);
    txtDeptXRef = NameBox(this, "txtDeptXRef", 1560, deptTip);
    for (QLabel* label : {lblWorkCrossReference, lblDeptCrossReference})
        label->setAlignment(Qt::AlignCenter);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("lineWorkXRef"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    form::Place(line, 120, 1965, 2655, 30);

    lblSubjectHeading = form::Label(
        this, "lblSubjectHeading", QStringLiteral("Replace Reference with:"), 120, 2055, 2655, 195);
    lblSubjectHeading->setAlignment(Qt::AlignCenter);
    txtSubjectHeading =
        form::Box(this, "txtSubjectHeading", QStringLiteral("Reference"), 720, 2280, 1455, 285);
    txtSubjectHeading->setMaxLength(10);
    txtSubjectHeading->setAlignment(Qt::AlignCenter);
    txtSubjectHeading->setToolTip(
        QStringLiteral("Changes the Reference heading of the Available Work and Completed Work "
                       "lists, for example MRN, Case No or Claim No"));

    // A name box and the list under it are one stop, the box's: typing
    // goes to the box, and F4 or Alt+Down opens the list from it.
    comboWorkCrossRef->setFocusProxy(txtWorkXRef);
    comboDeptCrossRef->setFocusProxy(txtDeptXRef);
    // Each box writes its name when it loses the focus.
    for (QLineEdit* box : {txtWorkXRef, txtDeptXRef})
        box->installEventFilter(this);
    // The number box and the Clears are watched for the mouse, so that a name still being typed is
    // stored before they act; the Clears are watched for Enter as well.
    txtWorkXRefNumericSorter->installEventFilter(this);
    for (QToolButton* clear : {cmdWorkClear, cmdDeptClear})
        clear->installEventFilter(this);

    // The activated signal comes from the user's picks alone; a position set from code goes
    // through Choose, which runs the handler itself. The pending name is stored first, while
    // current_ still points at the row it was typed for.
    connect(comboWorkXRefNumericSorter, &QComboBox::activated, this, [this] {
        LeaveNameBoxes();
        comboWorkXRefNumericSorter_Click();
    });
    for (QComboBox* names : {comboWorkCrossRef, comboDeptCrossRef})
        connect(names, &QComboBox::activated, this,
                [this, names](int picked) { NamePicked(names, picked); });
    for (QComboBox* names : {comboWorkCrossRef, comboDeptCrossRef}) {
        // An empty edit text shows the number instead.
        connect(names, &QComboBox::editTextChanged, this, [this, names](const QString& text) {
            // With number 5 chosen and an empty name, the edit text becomes 5. Setting it raises
            // this signal again, but the text is no longer empty, so it ends there. While no
            // number is chosen the text stays empty.
            if (text.isEmpty() && !comboWorkXRefNumericSorter->currentText().isEmpty())
                names->setEditText(comboWorkXRefNumericSorter->currentText());
        });
    }
    connect(cmdWorkClear, &QToolButton::clicked, this, [this] { cmdWorkClear_Click(); });
    connect(cmdDeptClear, &QToolButton::clicked, this, [this] { cmdDeptClear_Click(); });
}

// focusBox is optional: when it is not set, the focus stays where it is.
void CrossReferenceFrame::Focus() {
    if (focusBox) focusBox();
}

bool CrossReferenceFrame::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && (watched == txtWorkXRef || watched == txtDeptXRef) &&
        OpensList(*static_cast<QKeyEvent*>(event))) {
        // Storing refills the combo, so it has to come before the list opens. It also drops the
        // editing flag, so that the box losing the focus to the list does not store the name a
        // second time.
        LeaveNameBoxes();
        (watched == txtWorkXRef ? comboWorkCrossRef : comboDeptCrossRef)->showPopup();
        return true;
    } else if (watched == txtWorkXRef || watched == txtDeptXRef) {
        bool& editing = watched == txtWorkXRef ? workEditing_ : deptEditing_;
        if (type == QEvent::FocusIn) editing = true;
        if (type == QEvent::FocusOut && editing) {
            // Dropped before the save, not after it: the save's refill can move the focus itself,
            // and must not find a name still marked as pending.
            editing = false;
            // The focus is already on its way: a Tab goes on to the control
            // it chose, not to the hidden box that the stored name's
            // handling gives the keys.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Kept in a QPointer because the save runs a whole refill and possibly a message;
            // should the widget be destroyed meanwhile, the pointer reads as null.
            const QPointer<QWidget> next = QApplication::focusWidget();
            watched == txtWorkXRef ? SaveWorkXRefConfigSettings() : SaveDeptXRefConfigSettings();
            // Only a Tab or Backtab is carried through, and only if the save took the focus away
            // from a control that can still accept it.
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && next &&
                next != watched && next->isVisible() && next->isEnabled() && !next->hasFocus())
                next->setFocus(reason);
        }
    } else if (type == QEvent::KeyPress && (watched == cmdWorkClear || watched == cmdDeptClear)) {
        // Enter presses a focused Clear, as it does any other button.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QToolButton*>(watched)->click();
            return true;
        }
    } else if (type == QEvent::MouseButtonPress) {
        // The Clears and the number box: a name being typed is written
        // before they act.
        LeaveNameBoxes();
    } else if (type == QEvent::MouseButtonRelease) {
        // The filter runs before the button's own handling. A Clear still gets its release
        // afterwards, which it needs to raise its click; for the number box the release ends here.
        Focus();
        if (watched == txtWorkXRefNumericSorter) return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

void CrossReferenceFrame::NamePicked(QComboBox* names, int picked) {
    // The name being typed is stored first; its refill chooses the shown
    // number's item, over the one picked.
    LeaveNameBoxes();
    // Click is called directly and not through Choose: the combo may already stand at the picked
    // item, and Choose would then do nothing. The range test covers a refill that left fewer
    // items.
    if (picked >= 0 && picked < names->count()) names->setCurrentIndex(picked);
    Click(names);
}

// Each flag is dropped before its save, so a focus change during the save cannot store the same
// name again. With no name pending this does nothing, so callers need not check first.
void CrossReferenceFrame::LeaveNameBoxes() {
    if (workEditing_) {
        workEditing_ = false;
        SaveWorkXRefConfigSettings();
    }
    if (deptEditing_) {
        deptEditing_ = false;
        SaveDeptXRefConfigSettings();
    }
}

// --- Choices -----------------------------------------------------------------------

void CrossReferenceFrame::Choose(QComboBox* combo, int index) {
    // The test for an equal position ends the chain between the combos: number 4 moves the Work
    // combo to 4, whose handler may choose number 4 again and stops here. It is also why the
    // refills leave a list at -1, from where even position 0 counts as a change. A position of -1
    // or past the end is ignored.
    if (index < 0 || index >= combo->count() || index == combo->currentIndex()) return;
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so the handler has to be run by hand.
    Click(combo);
}

void CrossReferenceFrame::Click(QComboBox* combo) {
    if (combo == comboWorkXRefNumericSorter)
        comboWorkXRefNumericSorter_Click();
    else if (combo == comboWorkCrossRef)
        comboWorkCrossRef_Click();
    else if (combo == comboDeptCrossRef)
        comboDeptCrossRef_Click();
}

// Takes a position in rows_, not the number's text. Out of range, the boxes and current_ stay as
// they were; otherwise they change together, which a later save relies on.
void CrossReferenceFrame::ShowRow(int number) {
    if (number < 0 || number >= rows_.size()) return;
    current_ = number;
    const CrossReferenceRow& row = rows_[number];
    txtWorkXRefNumericSorter->setText(row.number);
    txtWorkXRef->setText(row.work);
    txtDeptXRef->setText(row.dept);
}

void CrossReferenceFrame::comboWorkXRefNumericSorter_Click() {
    // Read anew on each pick, so the boxes show what is stored now. The row is found by its number
    // text, and the Work combo is then moved by position, which relies on numbers and names being
    // listed in the same order.
    rows_ = table_.Rows();
    const QString chosen = comboWorkXRefNumericSorter->currentText();
    for (int k = 0; k < rows_.size(); ++k) {
        if (rows_[k].number == chosen) {
            ShowRow(k);
            break;
        }
    }
    Choose(comboWorkCrossRef, comboWorkXRefNumericSorter->currentIndex());
    Focus();
}

void CrossReferenceFrame::comboWorkCrossRef_Click() {
    NamePick(CrossReferenceColumn::Work);
}

void CrossReferenceFrame::comboDeptCrossRef_Click() {
    NamePick(CrossReferenceColumn::Dept);
}

void CrossReferenceFrame::NamePick(CrossReferenceColumn column) {
    QComboBox* names = column == CrossReferenceColumn::Work ? comboWorkCrossRef : comboDeptCrossRef;
    rows_ = table_.Rows();
    // The item's own text: the edit text may show the number instead.
    const std::optional<int> number =
        FirstNumberNamed(rows_, column, names->itemText(names->currentIndex()));
    // A name that leads to no number leaves the boxes and the number combo untouched. Otherwise
    // the number combo follows the number found, even if that differs from the item's position: if
    // item 7 leads to number 3, row 3 is shown and the combo moves to 3.
    if (!number) return;
    ShowRow(*number);
    Choose(comboWorkXRefNumericSorter, *number);
}

// --- Filling -----------------------------------------------------------------------

void CrossReferenceFrame::FillNumbers() {
    // Item k reads k, so the position and the number agree. Filling an empty combo can select its
    // first item; the -1 at the end undoes that, so that choosing 0 afterwards runs the handler.
    comboWorkXRefNumericSorter->clear();
    for (int k = 0; k < WorkXRef::kNumbers; ++k)
        comboWorkXRefNumericSorter->addItem(QString::number(k));
    comboWorkXRefNumericSorter->setCurrentIndex(-1);
}

// Works from rows_ as it stands, so the caller rereads the table first. The matching filter
// criterion, if one is attached, gets the same names, but its selection is left to the caller.
void CrossReferenceFrame::FillNames(CrossReferenceColumn column) {
    const QStringList names = NamesOf(rows_, column);
    QComboBox* combo = column == CrossReferenceColumn::Work ? comboWorkCrossRef : comboDeptCrossRef;
    combo->clear();
    combo->addItems(names);
    combo->setCurrentIndex(-1);
    CrossReferenceCriterion* criterion =
        column == CrossReferenceColumn::Work ? workCriterion : deptCriterion;
    if (criterion) criterion->Fill(names);
}

// Fills the name combos itself instead of calling FillNames, which would refill the filter
// criteria too. Every list stands at -1 before the first Choose, so number 0 is really chosen and
// its row shown.
void CrossReferenceFrame::Activate() {
    rows_ = table_.Rows();
    FillNumbers();
    QComboBox* names[] = {comboWorkCrossRef, comboDeptCrossRef};
    for (QComboBox* combo : names) {
        combo->clear();
        combo->addItems(NamesOf(rows_, combo == comboWorkCrossRef ? CrossReferenceColumn::Work
                                                                  : CrossReferenceColumn::Dept));
        combo->setCurrentIndex(-1);
    }
    Choose(comboWorkXRefNumericSorter, 0);
    Choose(comboWorkCrossRef, 0);
    Choose(comboDeptCrossRef, 0);
}

// --- Saving a name -------------------------------------------------------------------

void CrossReferenceFrame::SaveWorkXRefConfigSettings() {
    SaveName(CrossReferenceColumn::Work);
}

void CrossReferenceFrame::SaveDeptXRefConfigSettings() {
    SaveName(CrossReferenceColumn::Dept);
}

void CrossReferenceFrame::SaveName(CrossReferenceColumn column) {
    // The two can differ. If the boxes hold row 4 and the user picks 9, the combo already stands
    // at 9 when the pending name is stored: the text goes to row 4, and the refill then chooses 9.
    const int shown = comboWorkXRefNumericSorter->currentIndex();
    const int number = current_;
    const bool failed =
        number >= 0 &&
        table_.WriteName(
            number, column,
            (column == CrossReferenceColumn::Work ? txtWorkXRef : txtDeptXRef)->text()) ==
            CrossReferenceWrite::Failed;
    RefillNames(column, shown);
    // The refill shows the stored name again: the typed one is gone, and the
    // user must not take it for stored.
    if (failed)
        dialogs_.Tell(Title(column),
                      QStringLiteral("The %1 name of number %2 could not be stored; the stored "
                                     "name is unchanged.")
                          .arg(column == CrossReferenceColumn::Work ? QStringLiteral("Work")
                                                                    : QStringLiteral("Department"))
                          .arg(number),
                      DialogIcon::Warning);
}

// The names combo is at -1 after FillNames, so choosing the number there runs its handler and
// brings the stored names back into the boxes. The criterion selects last, once its list has been
// filled.
void CrossReferenceFrame::RefillNames(CrossReferenceColumn column, int number) {
    rows_ = table_.Rows();
    FillNames(column);
    Choose(comboWorkXRefNumericSorter, number);
    Choose(column == CrossReferenceColumn::Work ? comboWorkCrossRef : comboDeptCrossRef, number);
    CrossReferenceCriterion* criterion =
        column == CrossReferenceColumn::Work ? workCriterion : deptCriterion;
    if (criterion) criterion->SelectCriterion();
}

// Writes both boxes to the row shown, whether or not they were edited, and stops at the first
// failure: if Work fails, Dept is not tried. It shows no message and refills nothing;
// RefillAfterClose does the refill. With no row shown there is nothing to write, which counts as
// success.
bool CrossReferenceFrame::WriteNamesForClose() {
    if (current_ < 0) return true;
    // The names are written now; the boxes' focus loss has nothing left.
    workEditing_ = false;
    deptEditing_ = false;
    for (const auto column : {CrossReferenceColumn::Work, CrossReferenceColumn::Dept}) {
        const QLineEdit* box = column == CrossReferenceColumn::Work ? txtWorkXRef : txtDeptXRef;
        if (table_.WriteName(current_, column, box->text()) == CrossReferenceWrite::Failed)
            return false;
    }
    return true;
}

void CrossReferenceFrame::RefillAfterClose() {
    // Read once before either refill, because choosing a Dept name can move the number combo; the
    // Work refill then starts from the same position again.
    const int shown = comboWorkXRefNumericSorter->currentIndex();
    RefillNames(CrossReferenceColumn::Dept, shown);
    RefillNames(CrossReferenceColumn::Work, shown);
}

// --- Clearing a column -----------------------------------------------------------------

void CrossReferenceFrame::cmdWorkClear_Click() {
    ClearColumn(CrossReferenceColumn::Work);
}

void CrossReferenceFrame::cmdDeptClear_Click() {
    ClearColumn(CrossReferenceColumn::Dept);
}

void CrossReferenceFrame::ClearColumn(CrossReferenceColumn column) {
    // A pending name is stored before the question. Left pending, it could be written after the
    // clear and put a name back into the emptied column.
    LeaveNameBoxes();
    Focus();
    const bool work = column == CrossReferenceColumn::Work;
    state_.MsgAnswer = dialogs_.Ask(
        Title(column),
        work
            ? QStringLiteral("Are you sure you want to clear the Work cross reference list?")
            : QStringLiteral("Are you sure you want to clear the Department cross reference list?"),
        DialogButtons::YesNo, DialogIcon::Question);
    if (state_.MsgAnswer != DialogAnswer::Yes) return;
    // One transaction: a failure leaves every name as it was.
    const bool cleared = table_.Clear(column);
    // Runs after a failed clear too, so the lists show what is really stored. Both combos stand at
    // -1 by now, and the frame ends up choosing the first position again; the failure is told
    // last, over the refilled lists.
    rows_ = table_.Rows();
    FillNames(column);
    FillNumbers();
    Choose(work ? comboWorkCrossRef : comboDeptCrossRef, 0);
    CrossReferenceCriterion* criterion = work ? workCriterion : deptCriterion;
    if (criterion) criterion->SelectCriterion();
    Choose(comboWorkXRefNumericSorter, 0);
    if (!cleared)
        dialogs_.Tell(Title(column),
                      work ? QStringLiteral("The Work cross reference list could not be cleared; "
                                            "the stored names are unchanged.")
                           : QStringLiteral("The Department cross reference list could not be "
                                            "cleared; the stored names are unchanged."),
                      DialogIcon::Warning);
}

QString CrossReferenceFrame::Title(CrossReferenceColumn column) const {
    return state_.ProductTitle + (column == CrossReferenceColumn::Work
                                      ? QStringLiteral(" - Work Cross Reference")
                                      : QStringLiteral(" - Department Cross Reference"));
}

} // namespace velmora
