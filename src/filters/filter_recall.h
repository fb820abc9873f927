#pragma once

#include <QString>

#include <functional>

namespace velmora {

class Dialogs;
class SettingsDatabase;
struct RunState;
struct WorkFilterCriteria;

// What the recall reaches in the windows, without knowing their widgets.
struct FilterRecallHooks {
    // The name shown in the settings dialog's comboFilterRecall.
    std::function<QString()> chosenName;
    // Writes frmMain.txtFilterPoolPathChoice.
    std::function<void(const QString&)> setPoolChoice;
    // The selected position of comboFilterPoolPath (-1: none).
    std::function<int()> sourcePosition;
    // Selects a position of comboFilterPoolPath (-1: none) and runs its Click.
    std::function<void(int)> selectSource;
    // The page's criteria controls show the criteria just recalled; their
    // input rules run on them.
    std::function<void()> showCriteria;
};

enum class RecallOutcome { Recalled, Syncing, UnknownName };

// The recall of the current work filter: the stored row into the criteria
// the lists apply, through the boxes' input rules, and the source folder
// the lists show.
class WorkFilters {
  public:
    WorkFilters(RunState& state, SettingsDatabase& database, Dialogs& dialogs,
                WorkFilterCriteria& criteria, FilterRecallHooks hooks);

    RecallOutcome FilterRecall();

  private:
    RunState& state_;
    SettingsDatabase& database_;
    Dialogs& dialogs_;
    WorkFilterCriteria& criteria_;
    FilterRecallHooks hooks_;
};

// The source position a stored FilterPoolPathChoice reads as: the number
// the text begins with, rounded; an empty or non-numeric text gives 0.
int SourcePositionFromText(const QString& text);

} // namespace velmora
