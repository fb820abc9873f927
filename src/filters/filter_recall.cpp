/*
 * Brings a stored filter back into use. FilterRecall looks up the chosen name, builds fresh
 * criteria from the row through the box rules, and replaces the shared criteria. It then shows
 * them, selects the source and sets the active source folder in the run state. Windows are reached
 * only through the hooks, each tested before its call, so an unset one is skipped.
 */
#include "filters/filter_recall.h"

#include <cmath>
#include <optional>

#include "filters/filter_definitions.h"
#include "filters/filter_input_rules.h"
#include "platform/core/dialogs.h"
#include "platform/core/number_text.h"
#include "settings/run_state.h"
#include "settings/work_filter_criteria.h"

namespace velmora {

int SourcePositionFromText(const QString& text) {
    // In the default rounding mode a half goes to the even number: "2.5" gives 2 and "3.5" gives
    // 4. The range check comes before the cast, since converting a double beyond int's range is
    // undefined.
    const double value = std::nearbyint(LeadingNumber(text));
    if (value < -1000 || value > 1000) return -1000; // out of every range
    return int(value);
}

// Four of the members are references, so the state, database, dialogs and criteria must outlive
// this object.
WorkFilters::WorkFilters(RunState& state, SettingsDatabase& database, Dialogs& dialogs,
                         WorkFilterCriteria& criteria, FilterRecallHooks hooks)
    : state_(state), database_(database), dialogs_(dialogs), criteria_(criteria),
      hooks_(std::move(hooks)) {}

RecallOutcome WorkFilters::FilterRecall() {
    // Leaves before anything is read or changed, so the criteria and folder stay as they were.
    if (state_.SyncingFilterChoice) return RecallOutcome::Syncing;
    const QString name = hooks_.chosenName ? hooks_.chosenName() : QString();
    const std::optional<FilterRow> row = FilterDefinitions(database_).Find(name);
    if (!row) {
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Filter Name"),
                      QStringLiteral("Database does not contain data for that filter name."),
                      DialogIcon::Critical);
        return RecallOutcome::UnknownName;
    }

    // Everything is cleared first, so nothing of the previous filter stays;
    // Plus Any is always set from the row.
    WorkFilterCriteria c;
    c.chkInQueueFilterExcAsgPlusAny = row->ExcAsgAny;
    c.chkInQueueFilterPriority = row->Priority;
    c.chkInQueueFilterSavedOnly = row->SavedOnly;
    c.txtInQueueFilterAuthor = CutToBox(row->Author, kNameBoxLength);
    c.txtInQueueFilterSaved = CutToBox(row->Saved, kNameBoxLength);
    c.txtInQueueFilterDateFrom = CutToBox(row->RecordedFrom, kDateBoxLength);
    c.txtInQueueFilterDateTo = CutToBox(row->RecordedTo, kDateBoxLength);
    // Each entry pairs a target field of c with its box rule and the stored text. The pointers
    // reach into c and row, so both must stay in place until the loop ends.
    const std::pair<QString*, std::pair<CriteriaBox, const QString*>> numeric[] = {
        {&c.txtInQueueFilterAuthorID, {CriteriaBox::AuthorID, &row->AuthorID}},
        {&c.txtInQueueFilterWork, {CriteriaBox::Work, &row->Work}},
        {&c.txtInQueueFilterDepartment, {CriteriaBox::Department, &row->Department}},
        {&c.txtInQueueFilterSubject, {CriteriaBox::Subject, &row->Subject}},
        {&c.txtInQueueFilterSecretary, {CriteriaBox::Secretary, &row->Secretary}},
        {&c.txtInQueueFilterSystemID, {CriteriaBox::SystemID, &row->SystemID}},
        {&c.txtInQueueFilterLength, {CriteriaBox::Length, &row->Length}},
    };
    // Collected over the loop so that the message comes once, after the cut values are stored and
    // shown.
    bool overRange = false;
    for (const auto& [box, rule] : numeric) {
        const BoxRuleResult result = ApplyBoxRule(rule.first, *rule.second);
        *box = result.text;
        overRange = overRange || result.overRange;
    }
    // Must come before showCriteria, which is handed no values and has to find the new ones here.
    criteria_ = c;
    if (hooks_.showCriteria) hooks_.showCriteria();
    if (overRange)
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Exc/Asg"),
                      QStringLiteral("Exclusive Assignment range is 0 to 89."));

    // Only a null field turns into "0"; an empty text is passed on as it is.
    const QString pool =
        row->FilterPoolPathChoice.isNull() ? QStringLiteral("0") : row->FilterPoolPathChoice;
    if (hooks_.setPoolChoice) hooks_.setPoolChoice(pool);
    const int position = SourcePositionFromText(pool);
    // -1 is passed on as well and clears the selection. Any other position outside 0 to 3 leaves
    // the combo alone.
    if (position >= -1 && position <= 3 && hooks_.selectSource) hooks_.selectSource(position);

    // Read back because the combo may not have followed: with "7" stored nothing is selected
    // above, and the position it already had decides the folder.
    const int selected = hooks_.sourcePosition ? hooks_.sourcePosition() : position;
    const QString* folders[] = {&state_.SourceFolder1, &state_.SourceFolder2, &state_.SourceFolder3,
                                &state_.SourceFolder4};
    // With no source selected the previous active folder stays, and the recall still counts as
    // done.
    if (selected < 0 || selected > 3) return RecallOutcome::Recalled;
    // Taken as it stands: a source without a folder gives empty lists, since
    // the list builds list nothing for an empty folder.
    state_.ActiveSourceFolder = *folders[selected];
    return RecallOutcome::Recalled;
}

} // namespace velmora
