/*
 * Carries out the buttons of the work-filter page: it adds, saves, deletes and reorders named
 * filters, and copies, pastes or resets the criteria on the page. Each stored change goes to the
 * database through FilterDefinitions first; the name list and the chosen row follow only when that
 * reports Done, so the list does not run ahead of the table. Copy and Paste work through a
 * clipboard held in this object and make no save call of their own, while Defaults changes the
 * page and saves it in one go. Rows are chosen through the chooseFilter hook, which may be unset.
 */
#include "config/ui/pages/work_filter_buttons.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "config/ui/pages/filter_criteria_controls.h"
#include "config/ui/pages/work_filters_page.h"
#include "filters/filter_definitions.h"
#include "filters/filter_input_rules.h"
#include "platform/core/dialogs.h"
#include "settings/run_state.h"
#include "shell/filter_name_list.h"

namespace velmora {

namespace {

using Box = QString WorkFilterCriteria::*;

// The text boxes in the order Paste and Defaults write them.
const Box kBoxes[] = {
    &WorkFilterCriteria::txtInQueueFilterAuthor,   &WorkFilterCriteria::txtInQueueFilterAuthorID,
    &WorkFilterCriteria::txtInQueueFilterSubject,  &WorkFilterCriteria::txtInQueueFilterDepartment,
    &WorkFilterCriteria::txtInQueueFilterSystemID, &WorkFilterCriteria::txtInQueueFilterSaved,
    &WorkFilterCriteria::txtInQueueFilterWork,     &WorkFilterCriteria::txtInQueueFilterSecretary,
    &WorkFilterCriteria::txtInQueueFilterDateFrom, &WorkFilterCriteria::txtInQueueFilterDateTo,
    &WorkFilterCriteria::txtInQueueFilterLength,
};

using Check = bool WorkFilterCriteria::*;
// Paste and Defaults loop over these two tables, so a criterion added to the struct but not to its
// table would be neither pasted nor cleared.
const Check kChecks[] = {&WorkFilterCriteria::chkInQueueFilterSavedOnly,
                         &WorkFilterCriteria::chkInQueueFilterPriority,
                         &WorkFilterCriteria::chkInQueueFilterExcAsgPlusAny};

// Qt gives -1 when nothing is chosen; here that becomes an empty optional, which Paste can tell
// apart from row 0.
std::optional<int> Chosen(const QComboBox* combo) {
    const int position = combo->currentIndex();
    return position < 0 ? std::nullopt : std::optional<int>(position);
}

} // namespace

WorkFilterButtons::WorkFilterButtons(RunState& state, SettingsDatabase& database, Dialogs& dialogs,
                                     WorkFilterCriteria& criteria, WorkFiltersPage& page,
                                     FilterNameList& names, WorkFilterButtonsHooks hooks)
    : state_(state), database_(database), dialogs_(dialogs), criteria_(criteria), page_(page),
      names_(names), hooks_(std::move(hooks)) {}

QString WorkFilterButtons::Title(const char* suffix) const {
    return state_.ProductTitle + QLatin1String(suffix);
}

// Takes the criteria as they stand at the call, plus the row of the source list, which is -1 when
// no source is chosen.
FilterCriteriaFields WorkFilterButtons::PageFields() const {
    return {criteria_, page_.comboFilterPoolPath->currentIndex()};
}

// Buttons count from 0, in the order Add New, Save Changes, Delete, Copy, Paste, Defaults. The
// focus goes back after the command even if the user cancelled it; an unknown index does nothing
// at all.
void WorkFilterButtons::cmdFilterButtons_Click(int index) {
    switch (index) {
    case 0:
        AddNew();
        break;
    case 1:
        // A name no row has ends the click at once.
        if (!SaveChanges()) return;
        break;
    case 2:
        Delete();
        break;
    case 3:
        Copy();
        break;
    case 4:
        Paste();
        break;
    case 5:
        Defaults();
        break;
    default:
        return;
    }
    if (hooks_.focusBox) hooks_.focusBox();
}

// --- Add New, Save Changes, Delete -------------------------------------------------

void WorkFilterButtons::AddNew() {
    const std::optional<QString> typed =
        dialogs_.Input(Title(" - New Filter"),
                       QStringLiteral("Enter new Work Filter Name\n\n\r(30 characters max.)"),
                       QString(), kFilterNameLength);
    // A cancelled prompt and an empty name both end the command without a message.
    if (!typed || typed->isEmpty()) return;
    const QString name = FilterNameFromInput(*typed);
    FilterDefinitions definitions(database_);
    // Looking the name up first avoids a write for a name already taken. Add can report Duplicate
    // as well, and both ways lead to the same message.
    FilterWrite written =
        definitions.Find(name) ? FilterWrite::Duplicate : definitions.Add(name, PageFields());
    if (written == FilterWrite::Duplicate) {
        dialogs_.Ask(Title(" - Add Filter"),
                     QStringLiteral("A Filter Already Exists with that Name."),
                     DialogButtons::OkCancel, DialogIcon::Warning);
        return;
    }
    if (written != FilterWrite::Done) {
        dialogs_.Tell(Title(" - Add Filter"),
                      QStringLiteral("The filter ") + name +
                          QStringLiteral(" could not be stored; the stored filters are unchanged."),
                      DialogIcon::Warning);
        return;
    }
    names_.Append(name);
    // The new name is the last row: with four filters before, rowCount is now 5 and row 4 is
    // chosen.
    if (hooks_.chooseFilter) hooks_.chooseFilter(names_.rowCount() - 1);
    dialogs_.Tell(Title(" - Add Filter"), name + QStringLiteral(" Filter Added."));
}

// False means only that no row has this name. A write that failed returns true, so the click still
// ends by handing the focus back.
bool WorkFilterButtons::SaveChanges() {
    const QString name = page_.comboFilterRecall->currentText();
    switch (FilterDefinitions(database_).Save(name, PageFields())) {
    case FilterWrite::Done:
        dialogs_.Tell(Title(" - Save Filter"), name + QStringLiteral(" Filter Changes Saved."));
        return true;
    case FilterWrite::NotFound:
        dialogs_.Tell(Title(" - Filter Name"),
                      QStringLiteral("Database does not contain data for that filter name."),
                      DialogIcon::Critical);
        return false;
    default:
        dialogs_.Tell(Title(" - Save Filter"),
                      QStringLiteral("The changes to the filter ") + name +
                          QStringLiteral(" could not be saved; the stored filter is unchanged."),
                      DialogIcon::Warning);
        return true;
    }
}

// The order of the tests decides the message: an unknown name is reported as no filter even when
// one row is left, and the question comes only when both tests pass. The database checks again in
// Delete, so its NotFound and LastOne answers repeat the same two messages.
void WorkFilterButtons::Delete() {
    const QString name = page_.comboFilterRecall->currentText();
    FilterDefinitions definitions(database_);
    const QString title = Title(" - Delete Filter");
    const QString noFilter = QStringLiteral("There is NO Current Filter to Delete.");
    const QString lastOne = QStringLiteral("The Last Remaining Filter may NOT be Deleted.");
    if (!definitions.Find(name)) return dialogs_.Tell(title, noFilter);
    if (page_.comboFilterRecall->count() == 1) return dialogs_.Tell(title, lastOne);
    if (dialogs_.Ask(title,
                     QStringLiteral("Are you sure you want to Delete Filter ") + name +
                         QStringLiteral("?"),
                     DialogButtons::YesNo, DialogIcon::Question) != DialogAnswer::Yes)
        return;
    switch (definitions.Delete(name)) {
    case FilterWrite::Done:
        break;
    case FilterWrite::NotFound:
        return dialogs_.Tell(title, noFilter);
    case FilterWrite::LastOne:
        return dialogs_.Tell(title, lastOne);
    default:
        return dialogs_.Tell(
            title,
            QStringLiteral("The filter ") + name +
                QStringLiteral(" could not be deleted; the stored filters are unchanged."),
            DialogIcon::Warning);
    }
    int position = page_.comboFilterRecall->currentIndex();
    if (position < 0) position = page_.comboFilterRecall->count() - 1;
    names_.Remove(position);
    // The removed row was the current one, so the first filter left is chosen to give the page a
    // valid selection.
    if (names_.rowCount() > 0 && hooks_.chooseFilter) hooks_.chooseFilter(0);
}

// --- Up and down ---------------------------------------------------------------------

void WorkFilterButtons::UpDown1FilterRecall_UpClick() {
    Move(true);
}

void WorkFilterButtons::UpDown1FilterRecall_DownClick() {
    Move(false);
}

// Swaps the filter with its neighbour in the database, then rebuilds the name list from there
// instead of moving the row by hand.
void WorkFilterButtons::Move(bool up) {
    // Back to 0 at each click, so that repeated clicks do not add up to the end of the spin box's
    // range.
    page_.UpDown1FilterRecall->setValue(0);
    const int position = page_.comboFilterRecall->currentIndex();
    // The first row cannot go up, which is known without the database; a move down from the last
    // row is left for Move to refuse.
    if (up && position == 0) return;
    const QString name = page_.comboFilterRecall->currentText();
    FilterDefinitions definitions(database_);
    switch (definitions.Move(name, up ? FilterMove::Up : FilterMove::Down)) {
    case FilterWrite::Done:
        break;
    case FilterWrite::NotFound:
        return dialogs_.Tell(Title(" - Reposition Filter"),
                             QStringLiteral("Please save the new filter before repositioning it."));
    case FilterWrite::Failed:
        return dialogs_.Tell(
            Title(" - Reposition Filter"),
            QStringLiteral("The filter could not be moved; the filter order is unchanged."),
            DialogIcon::Warning);
    default:
        // The first or last filter, or a numbering with a gap: nothing to do.
        return;
    }
    const QStringList names = definitions.Names();
    names_.Refill(names);
    // Refilling the list may lose the selection, so the row is worked out anew. Moving row 3 up
    // gives 2 as a first guess; the search by name, ignoring case, then replaces it with the row
    // where the filter really stands.
    int moved = position + (up ? -1 : 1);
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0) moved = i;
    // With no current row, position is -1 and a move up would guess -2; unless the name was found,
    // nothing is chosen then.
    if (moved >= 0 && hooks_.chooseFilter) hooks_.chooseFilter(moved);
}

// --- Copy, Paste, Defaults -------------------------------------------------------------

void WorkFilterButtons::Copy() {
    // Button 4 is Paste; from here on the clipboard has something to give.
    page_.cmdFilterButtons[4]->setEnabled(true);
    clipboard_.sourcePosition = Chosen(page_.comboFilterPoolPath);
    // The values are copied, so later edits on the page do not change what a Paste brings. The
    // three lists are kept as row positions, not as texts.
    clipboard_.criteria = criteria_;
    clipboard_.workPosition = Chosen(page_.comboWorkCrossRef1);
    clipboard_.departmentPosition = Chosen(page_.comboDeptCrossRef1);
}

// Puts the copied criteria on the page, under whichever filter is chosen there now. It works from
// its own copy of the clipboard, so nothing the handlers below do can alter the values halfway.
void WorkFilterButtons::Paste() {
    const FilterClipboard kept = clipboard_;
    // A list that had no choice at the Copy keeps its own.
    const auto select = [](QComboBox* combo, std::optional<int> position) {
        // A list may have become shorter since the Copy: position 5 in a list of 5 entries is
        // refused, because the last row is 4. False also means that the list's handler is not run.
        if (!position || *position >= combo->count()) return false;
        combo->setCurrentIndex(*position);
        return true;
    };
    // setCurrentIndex does not emit activated, the signal of a user's choice, so the handler is
    // called explicitly once the row is set.
    if (select(page_.comboFilterPoolPath, kept.sourcePosition)) page_.comboFilterPoolPath_Click();
    FilterCriteriaControls& controls = *page_.criteriaControls;
    for (Box box : kBoxes)
        controls.WriteBox(box, kept.criteria.*box);
    for (Check check : kChecks)
        controls.WriteCheck(check, kept.criteria.*check);
    // The cross-reference lists come after the boxes, so whatever their handlers write into the
    // criteria is not overwritten by the loop above.
    if (select(page_.comboWorkCrossRef1, kept.workPosition)) page_.comboWorkCrossRef1_Click();
    if (select(page_.comboDeptCrossRef1, kept.departmentPosition)) page_.comboDeptCrossRef1_Click();
    controls.ShowCriteria();
}

// Clears the page first and then saves it under the current name, so no separate Save Changes is
// needed. If the save fails, the page stays cleared while the stored filter keeps its old values.
void WorkFilterButtons::Defaults() {
    const QString name = page_.comboFilterRecall->currentText();
    if (dialogs_.Ask(Title(" - Default Filter"),
                     QStringLiteral("Are you sure you want to set Filter ") + name +
                         QStringLiteral(" to Defaults?"),
                     DialogButtons::YesNo, DialogIcon::Question) != DialogAnswer::Yes)
        return;
    // An empty source list has no row 0 to select, so both the selection and its handler are
    // skipped.
    if (page_.comboFilterPoolPath->count() > 0) {
        page_.comboFilterPoolPath->setCurrentIndex(0);
        page_.comboFilterPoolPath_Click();
    }
    FilterCriteriaControls& controls = *page_.criteriaControls;
    for (Box box : kBoxes)
        controls.WriteBox(box, QString());
    for (Check check : kChecks)
        controls.WriteCheck(check, false);
    for (QComboBox* combo : {page_.comboWorkCrossRef1, page_.comboDeptCrossRef1})
        if (combo->count() > 0) combo->setCurrentIndex(0);
    // Run even when a list is empty, unlike in Paste, where a handler follows only a successful
    // selection.
    page_.comboWorkCrossRef1_Click();
    page_.comboDeptCrossRef1_Click();
    controls.ShowCriteria();

    // The cleared page is what the row gets, whatever the source list holds.
    FilterCriteriaFields cleared = PageFields();
    // With an empty source list PageFields gives -1 as the position; the stored default is row 0
    // in either case.
    cleared.sourcePosition = 0;
    switch (FilterDefinitions(database_).Save(name, cleared)) {
    case FilterWrite::Done:
        dialogs_.Tell(Title(" - Set to Defaults"),
                      name + QStringLiteral(" Filter set to Defaults."));
        break;
    // Unlike in Save Changes, an unknown name does not end the click early, so the focus is still
    // handed back.
    case FilterWrite::NotFound:
        dialogs_.Tell(Title(" - Filter Name"),
                      QStringLiteral("Database does not contain data for that filter name."),
                      DialogIcon::Critical);
        break;
    default:
        dialogs_.Tell(Title(" - Set to Defaults"),
                      QStringLiteral("The filter ") + name +
                          QStringLiteral(" could not be set to defaults; the stored filter is "
                                         "unchanged."),
                      DialogIcon::Warning);
        break;
    }
}

} // namespace velmora
