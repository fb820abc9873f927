#include "worklists/intake_sweep.h"

#include "intake/intake_feedback.h"
#include "platform/core/folder_answer.h"
#include "settings/run_state.h"

namespace velmora {

void SwitchIntakeLightsOff(IntakeFeedback& feedback) {
    for (IntakeLight light : {IntakeLight::Ftp, IntakeLight::Import, IntakeLight::Ds2,
                              IntakeLight::UpdateFileList, IntakeLight::Eu2, IntakeLight::Ew2})
        feedback.SetLight(light, LightColor::ButtonFace);
}

bool IntakeSweep::Ending() const {
    return steps_.programEnding && steps_.programEnding();
}

bool IntakeSweep::GoOn() const {
    // No source folder is no source: the intake would deliver into the
    // working folder; nor is one whose share does not answer.
    return !state_.HaltAvailableRefresh && !Ending() && !state_.ActiveSourceFolder.isEmpty() &&
           sourceAnswers_;
}

void IntakeSweep::Run(bool settle) {
    // The end waits for the event loop to unwind; until then no step may
    // touch a queue or the source folder again.
    if (Ending()) return;
    // The folders the steps touch are asked once, together, before any step
    // runs. Every step delivers into the source folder: one that does not
    // answer closes every gate, and the build tells it busy. A queue that
    // does not answer is one its step cannot list.
    const RunState& s = state_;
    sourceAnswers_ =
        s.ActiveSourceFolder.isEmpty() ||
        !FolderAnswer::Silent({s.ActiveSourceFolder, s.FtpQueueFolder, s.DssQueueFolder,
                               s.Ds2QueueFolder, s.Eu2QueueFolder, s.Ew2QueueFolder})
             .contains(s.ActiveSourceFolder);
    if (Ending()) return;
    if (GoOn()) steps_.sortInQueueFiles();
    // With the edition marker the FTP, DSS, DS2 and eU2 steps return at
    // once; their lights stay off, as they do while the source is busy.
    if (!state_.FerrovantEdition && sourceAnswers_)
        feedback_.SetLight(IntakeLight::Ftp, LightColor::Yellow);
    steps_.pause(0.1);
    for (const std::function<void()>* step :
         {&steps_.routeFtpQueueFiles, &steps_.autoImportDssQueue, &steps_.convertDs2QueueFiles,
          &steps_.importEu2Files, &steps_.importEw2Files})
        if (GoOn()) (*step)();
    if (Ending()) return;
    if (settle) steps_.pause(1);
    feedback_.SetLight(IntakeLight::UpdateFileList, LightColor::Yellow);
    steps_.pause(0.1);
    steps_.pause(0.1);
    if (steps_.beforeBuild) steps_.beforeBuild();
    steps_.refreshAvailableWorkList();
}

} // namespace velmora
