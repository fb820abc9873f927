#pragma once

#include <QDir>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <utility>

#include "player/player_services.h"
#include "player/ui/dictation_opening.h"
#include "player/ui/playback_level_controls.h"
#include "settings/work_filter_criteria.h"
#include "shell/main_window.h"
#include "shell/main_window_fixture.h"
#include "support/temp_drive.h"
#include "support/wav_fixture.h"
#include "worklists/ui/available_work_list.h"
#include "worklists/ui/completed_work_list.h"
#include "worklists/ui/work_list_events.h"
#include "worklists/worklist_fixture.h"

namespace velmora::test {

// The player services with a moment another workstation can step into:
// the opening silences the prompt player after its in-use test and before
// it loads the file.
class SteppedPlayerServices : public PlayerServices {
  public:
    using PlayerServices::PlayerServices;
    void PromptMediaControl(const QString& command) override {
        if (beforeLoad) std::exchange(beforeLoad, nullptr)();
        PlayerServices::PromptMediaControl(command);
    }
    // Runs once, at the next silencing.
    std::function<void()> beforeLoad;
};

// The main window with the real player on null outputs, the two work
// lists, the opening and the level controls, over a source folder of a
// temporary drive.
class PlayerWindowTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        source = drive.Path("InQueue/");
        QDir().mkpath(source);
        state().ActiveSourceFolder = source;
        settings().AutoPreview = QStringLiteral("5");
        settings().SubjectHeading = QStringLiteral("Reference");
        MediaOutputs null;
        null.audio = null.video = QStringLiteral("null");
        player =
            std::make_unique<SteppedPlayerServices>(programFolder, state(), settings(), slot, null);
        player->OpenPlayerEngine();
        AvailableListHooks listHooks;
        listHooks.releaseMediaFile = [this] { player->ReleaseMediaFile(); };
        listHooks.steps.pause = [](double) {};
        available = std::make_unique<AvailableWorkList>(
            state(), filter, database(), dialogs, *window, clock,
            AvailableListControls::Of(*window), std::move(listHooks));
        CompletedListHooks completedHooks;
        completedHooks.releaseMediaFile = [this] { player->ReleaseMediaFile(); };
        completedHooks.pause = [](double) {};
        completed = std::make_unique<CompletedWorkList>(
            state(), filter, database(), dialogs, *window, clock,
            CompletedListControls::Of(*window), std::move(completedHooks));
        levels = std::make_unique<PlaybackLevelControls>(state(), settings(), *player, *window);
        DictationOpeningHooks hooks;
        hooks.decrementQueueListData = [this] { available->DecrementQueueListData(); };
        hooks.decrementCompletedListData = [this] { completed->DecrementCompletedListData(); };
        hooks.refreshCompletedWorkList = [this] { completed->RefreshCompletedWorkList(); };
        hooks.applyPlaybackLevels = [this] {
            levels->ApplyPlaybackSpeed();
            levels->ApplyPlaybackVolume();
            levels->ApplyPlaybackBalance();
        };
        opening = std::make_unique<DictationOpening>(state(), settings(), database(), dialogs,
                                                     clock, *player, *window, std::move(hooks));
        // The lists' own row events lead to the opening and the preview.
        WorkListEventHooks eventHooks;
        eventHooks.selectFilterRecall = [](int) {};
        eventHooks.getSelectedJob = [this] { opening->GetSelectedJob(); };
        eventHooks.previewCompletedFile = [this] { opening->PreviewCompletedFile(); };
        events =
            std::make_unique<WorkListEvents>(state(), settings(), *window, std::move(eventHooks));
    }
    void TearDown() override {
        events.reset();
        opening.reset();
        levels.reset();
        completed.reset();
        available.reset();
        player.reset();
        MainWindowTest::TearDown();
    }

    // A dictation of the source folder with its length file.
    QString Put(const Dictation& d, const QByteArray& content, const char* lengthMs = "2700") {
        const QString name = d.Name();
        WriteOldFile(source + name, content);
        WriteOldFile(source + "AuxFileData/" + name.left(name.size() - 4) + ".aux", lengthMs);
        return name;
    }
    // A dictation holding a tone of the given length.
    QString PutTone(const Dictation& d, int ms) {
        const QString name = Put(d, "x");
        WriteSineWav(source + name, 8000, ms);
        return name;
    }
    // Builds the Available list and clicks the row of the file.
    void Click(const QString& name) {
        if (window->listViewInQueue->topLevelItemCount() == 0)
            available->RefreshAvailableWorkList();
        QTreeWidget* list = window->listViewInQueue;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(AvailableFileNameColumn) == name) {
                emit list->itemClicked(list->topLevelItem(i), 0);
                return;
            }
        ADD_FAILURE() << "no row for " << name.toStdString();
    }
    MoviePlayer* Media() const { return player->Player(); }

    QString source;
    WorkFilterCriteria filter;
    MoviePlayer* slot = nullptr;
    std::unique_ptr<SteppedPlayerServices> player;
    std::unique_ptr<AvailableWorkList> available;
    std::unique_ptr<CompletedWorkList> completed;
    std::unique_ptr<PlaybackLevelControls> levels;
    std::unique_ptr<DictationOpening> opening;
    std::unique_ptr<WorkListEvents> events;
};

} // namespace velmora::test
