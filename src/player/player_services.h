#pragma once

#include <QString>

#include <memory>

#include "platform/media/movie_player.h"

namespace velmora {

class Dialogs;
class GeneralSettings;
class PromptPlayer;
struct RunState;

// The dictation player and the prompt player of the main window, and the
// audio prompts. Handlers are virtual so that tests can watch the calls.
class PlayerServices {
  public:
    // playerSlot: where the rest of the program finds the dictation player
    // while it is open (null otherwise).
    PlayerServices(const QString& programFolder, const RunState& state,
                   const GeneralSettings& settings, MoviePlayer*& playerSlot,
                   MediaOutputs outputs = MediaOutputs());
    virtual ~PlayerServices();
    // Starts the dictation player and the prompt player and hands the
    // dictation player to the rest of the program.
    virtual void OpenPlayerEngine();
    // Shuts playback down: nothing plays and no file is held until a file is
    // loaded again.
    virtual void ClosePlayerEngine();
    virtual void StopMedia();
    // Releases the open file (MediaFile set to the empty text).
    virtual void ReleaseMediaFile();
    // The same, the file's hold handed to the caller (none where nothing
    // was open).
    virtual FileHold ReleaseMediaFileKeepingHold();
    // Plays <program folder>/Prompts/<name>.wav when prompts are on, at the
    // prompt volume, after stopping the dictation where it stands. The two
    // tone prompts sound only from 100 to 200 ms. A missing file is silent.
    virtual void PlayPrompt(const QString& name);
    // The prompt player's loudness, 0 to 100 per cent; false (and no
    // change) outside. The dictation player keeps its own.
    virtual bool SetPromptVolume(int percent);
    // The prompt player's commands "Stop" and "Close": both silence it.
    virtual void PromptMediaControl(const QString& command);
    // The other wave-audio control's "Close": nothing is ever opened through
    // it here, so there is nothing to close.
    virtual void MediaControl(const QString& command);

    MoviePlayer* Player() const { return player_.get(); }
    PromptPlayer* Prompts() const { return prompts_.get(); }
    QString PromptPath(const QString& name) const;

  protected:
    const QString programFolder_;
    const RunState& state_;
    const GeneralSettings& settings_;
    MoviePlayer*& playerSlot_;
    MediaOutputs outputs_;
    std::unique_ptr<MoviePlayer> player_;
    std::unique_ptr<PromptPlayer> prompts_;
};

// "ForwardTone" and "RewindTone", exactly so: prompts of which only a
// stretch sounds.
bool IsTonePrompt(const QString& name);

// The box for a file the player did not load within its bound
// (MediaOpen::Slow): the machine or the share is busy, the file may well
// play; nothing was done with it.
void TellLoadingSlowly(Dialogs& dialogs, const QString& productTitle);

} // namespace velmora
