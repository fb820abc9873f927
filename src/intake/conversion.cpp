/*
 * Brings recordings from the queue folders into the program as WAV files. The three sweep steps
 * each walk one queue, pass over recordings that are still held, convert or move the rest into the
 * active source folder, and try some of the held ones once more after a wait. ConvertDssToWav
 * instead handles a single recording and puts the WAV beside it. The steps share RunState, where
 * they leave the current name and the last result, and where they read HaltAvailableRefresh
 * between files to stop early.
 */
#include "intake/conversion.h"

#include "intake/intake_feedback.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_in_use.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_walk.h"
#include "platform/media/sonahead.h"
#include "platform/media/tonforge_converter.h"
#include "settings/run_state.h"

#include <QFile>
#include <QSet>

#include <limits>

namespace velmora {

namespace {

// Deletes a converted recording from its queue. When it cannot go, its new
// WAV is taken back and the recording waits for a later sweep: the list
// refresh renames the WAV, which would free its name for a second conversion.
void TakeConvertedRecording(const QString& recording, const QString& wav,
                            const QString& fileInUseTestMode) {
    if (!RemoveQueueFile(recording, fileInUseTestMode)) QFile::remove(wav);
}

} // namespace

RecorderConversion::RecorderConversion(RunState& state, ConversionSettings settings,
                                       Dialogs& dialogs, IntakeFeedback& feedback,
                                       ConversionFailureHandler& failure)
    : state_(state), settings_(settings), dialogs_(dialogs), feedback_(feedback),
      failure_(failure) {
    // The converter is looked up at each call, so a changed rate applies from the next file on. No
    // value means that the rate has no converter, which callers must tell apart from a failed
    // conversion's code.
    convert_ = [](const QString& rate, const QString& source,
                  const QString& target) -> std::optional<int> {
        const auto converter = TonforgeConverter::ForRate(rate);
        if (!converter) return std::nullopt;
        return converter->WriteFile(source, target);
    };
    addHdr_ = &Sonahead::AddHdr;
}

// With no pause set, pending events are handled instead, so shared state can change during this
// call.
void RecorderConversion::Pause() {
    if (pause_)
        pause_();
    else
        feedback_.ProcessEvents();
}

QString RecorderConversion::WavNameFor(const QString& name, const QString& extension) {
    QString wav = name;
    // With "dS2", "A1.DS2" gives "A1.wav" and "A1.ds2.dS2" gives "A1.wav.wav"; a name without the
    // extension comes back unchanged.
    wav.replace(QLatin1Char('.') + extension, QStringLiteral(".wav"), Qt::CaseInsensitive);
    return wav;
}

std::optional<qint16> RecorderConversion::CallConverter(const QString& source,
                                                        const QString& target) {
    const std::optional<int> result = convert_(state_.WavConversionRate, source, target);
    // A result of 40000 does not fit 16 bits and is handled like a missing converter: no value is
    // returned and ConverterResult keeps what it held. -32768 and 32767 still pass.
    if (!result || *result < std::numeric_limits<qint16>::min() ||
        *result > std::numeric_limits<qint16>::max())
        return std::nullopt;
    state_.ConverterResult = qint16(*result);
    return state_.ConverterResult;
}

void RecorderConversion::ConvertDs2QueueFiles() {
    // Any one of these conditions switches the step off, and the light is then left as it was.
    if (state_.FerrovantEdition || settings_.AutoImportMode == QLatin1String("N") ||
        settings_.Ds2QueuePath.isEmpty())
        return;
    feedback_.SetLight(IntakeLight::Ds2, LightColor::Yellow);
    Pause();
    const QString folder = state_.Ds2QueueFolder;
    const QString pattern = QStringLiteral("*.dS2");
    // Serves only the progress text. The walk below reads the folder on its own and may meet a
    // different number of files.
    int total = int(FileOps::ListFiles(folder, pattern).size());
    Pause();

    auto busy = [&] {
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - DS2Queue Path Busy"),
                      QStringLiteral("The path ") + folder + QStringLiteral(" is busy."));
        feedback_.SetLight(IntakeLight::Ds2, LightColor::Red);
    };
    FolderWalk walk(folder, pattern);
    QString name;
    // False from Next means that the folder could not be read, and ends in red; true with an empty
    // name is the end of the walk. An empty queue thus goes straight to green without touching the
    // labels.
    if (!walk.Next(name)) return busy();
    if (name.isEmpty()) return feedback_.SetLight(IntakeLight::Ds2, LightColor::Green);

    feedback_.SetLabel(IntakeLabel::AutoRefresh1,
                       QStringLiteral("Converting Conveyan-DS2 files to WAV..."));
    int converted = 0;
    SecondLooks secondLooks;
    QStringList owed;
    // Next goes on with the following file, Red ends the step with a red light, and End leaves at
    // once without changing the light.
    enum class Step { Next, Red, End };
    const auto convert = [&](const QString& name, bool second) {
        state_.DirEntry = name;
        const QString source = folder + name;
        const QString wavName = WavNameFor(name, QStringLiteral("dS2"));
        const QString target = state_.ActiveSourceFolder + wavName;
        // A held recording waits; so does one whose WAV name is already taken
        // by a dictation, which a conversion must never replace.
        qint64 secondLookAtNs = 0;
        if (IsQueueFileTaken(source, state_.FileInUseTestMode, &secondLookAtNs)) {
            // Only the first pass adds to owed, so a recording is retried at most once and the
            // second pass cannot grow the list it is looping over. One still held then stays in
            // the queue.
            if (!second && secondLooks.Note(secondLookAtNs)) owed << name;
            return Step::Next;
        }
        if (FileOps::ExistsAnyCase(target)) return Step::Next;
        // Counts attempts, before the result is known; recordings passed over above are not
        // counted.
        ++converted;
        // Keeps the text sensible when the walk meets more files than were counted: with a count
        // of 3, the fourth attempt shows "4 of 4".
        total = qMax(total, converted);
        feedback_.SetLabel(IntakeLabel::AutoRefresh2,
                           QStringLiteral("%1 of %2 files converted").arg(converted).arg(total));
        // Gives the new label a chance to be drawn before the conversion, which runs within this
        // call.
        Pause();
        const std::optional<qint16> result = CallConverter(source, target);
        // No converter for the rate: every file would fare the same, and
        // none may be deleted unconverted.
        if (!result) return Step::Red;
        // When the target exists after all, a WAV has turned up since the check above: the
        // recording is left in the queue without a message. Other codes go to the failure
        // handling, and a false from there ends the step.
        if (*result == kTonforgeOk) {
            TakeConvertedRecording(source, target, state_.FileInUseTestMode);
        } else if (*result != kTonforgeTargetExists) {
            if (!HandleFailedConversion(QStringLiteral("dS2Queue"), folder, name, QString(), state_,
                                        dialogs_, failure_))
                return Step::End; // the program is ending
        }
        return Step::Next;
    };
    for (;;) {
        const Step step = convert(name, false);
        if (step == Step::Red) return feedback_.SetLight(IntakeLight::Ds2, LightColor::Red);
        if (step == Step::End) return;
        if (!walk.Next(name)) return busy();
        // A halt takes effect after the current file. It skips the second pass too, but still ends
        // in green, and recordings not yet reached stay in the queue.
        if (name.isEmpty() || state_.HaltAvailableRefresh) break;
    }
    if (secondLooks.Any() && !state_.HaltAvailableRefresh) {
        // The wait is given the halt flag as its stop condition, so the flag is tested again
        // before each retry.
        secondLooks.Wait([this] { return state_.HaltAvailableRefresh; });
        for (const QString& again : std::as_const(owed)) {
            if (state_.HaltAvailableRefresh) break;
            const Step step = convert(again, true);
            if (step == Step::Red) return feedback_.SetLight(IntakeLight::Ds2, LightColor::Red);
            if (step == Step::End) return;
        }
    }
    feedback_.SetLight(IntakeLight::Ds2, LightColor::Green);
}

// Follows the pattern of the DS2 step, but calls the header writer instead of the converter and
// shows no light. A failed header is reported and the walk goes on with the next file.
void RecorderConversion::ImportEu2Files() {
    if (state_.FerrovantEdition || settings_.AutoImportMode == QLatin1String("N") ||
        settings_.Eu2QueuePath.isEmpty())
        return;
    const QString folder = state_.Eu2QueueFolder;
    auto offline = [&] {
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Intake Path (eU2) Offline"),
                      QStringLiteral("The path ") + folder +
                          QStringLiteral(" can not be accessed, please try again later."));
    };
    FolderWalk walk(folder, QStringLiteral("*.eU2"));
    QString name;
    if (!walk.Next(name)) return offline();
    SecondLooks secondLooks;
    QStringList owed;
    const auto addHeader = [&](const QString& name, bool second) {
        state_.DirEntry = name;
        const QString source = folder + name;
        // Only the three letters are cut and the point stays: "A1.eU2" becomes "A1." and then
        // "A1.wav".
        const QString target = state_.ActiveSourceFolder + name.chopped(3) + QStringLiteral("wav");
        qint64 secondLookAtNs = 0;
        if (IsQueueFileTaken(source, state_.FileInUseTestMode, &secondLookAtNs)) {
            if (!second && secondLooks.Note(secondLookAtNs)) owed << name;
            return;
        }
        if (FileOps::ExistsAnyCase(target)) return;
        state_.HeaderResult = addHdr_(source, target);
        // An empty body counts as done, like a success, so such a recording leaves the queue
        // instead of coming up again at each sweep.
        if (state_.HeaderResult == kSonaheadOk || state_.HeaderResult == kSonaheadEmptyBody) {
            TakeConvertedRecording(source, target, state_.FileInUseTestMode);
        } else {
            dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Add Header To eU2 File"),
                          QStringLiteral("Add Header error:  ") +
                              QString::number(state_.HeaderResult));
        }
    };
    while (!name.isEmpty()) {
        addHeader(name, false);
        if (!walk.Next(name)) return offline();
        // Returns at once where the other two steps break out of their loop, because there is no
        // light to settle here.
        if (state_.HaltAvailableRefresh) return;
    }
    if (!secondLooks.Any()) return;
    secondLooks.Wait([this] { return state_.HaltAvailableRefresh; });
    for (const QString& again : std::as_const(owed)) {
        if (state_.HaltAvailableRefresh) return;
        addHeader(again, true);
    }
}

void RecorderConversion::ImportEw2Files() {
    // Only an empty path switches this step off; the edition and AutoImportMode, which stop the
    // other two, are not consulted.
    if (settings_.Ew2QueuePath.isEmpty()) return;
    feedback_.SetLight(IntakeLight::Ew2, LightColor::Yellow);
    Pause();
    const QString folder = state_.Ew2QueueFolder;
    auto offline = [&] {
        dialogs_.Tell(state_.ProductTitle + QStringLiteral(" - Intake Path (eW2) Offline"),
                      QStringLiteral("The path ") + folder +
                          QStringLiteral(" can not be accessed, please try again later."));
        feedback_.SetLight(IntakeLight::Ew2, LightColor::Red);
    };
    FolderWalk walk(folder, QStringLiteral("*.eW2"));
    QString name;
    if (!walk.Next(name)) return offline();
    SecondLooks secondLooks;
    QStringList owed;
    // False when the source refused the move (the light is then red).
    const auto import = [&](const QString& name, bool second) {
        state_.DirEntry = name;
        const QString source = folder + name;
        qint64 secondLookAtNs = 0;
        if (IsQueueFileTaken(source, state_.FileInUseTestMode, &secondLookAtNs)) {
            if (!second && secondLooks.Note(secondLookAtNs)) owed << name;
            return true;
        }
        const QString target = state_.ActiveSourceFolder + WavNameFor(name, QStringLiteral("eW2"));
        const MoveResult moved = FileOps::MoveNoReplace(source, target);
        // The move itself refuses to replace a WAV, so no check comes before it. Unlike in the DS2
        // step, a name already taken ends the whole step in red instead of passing over one file.
        // Results other than these two let the walk go on.
        if (moved != MoveResult::TargetExists && moved != MoveResult::Failed) return true;
        dialogs_.Tell(
            state_.ProductTitle + QStringLiteral(" - Path Busy"),
            QStringLiteral("The path ") + state_.ActiveSourceFolder +
                QStringLiteral(" is busy.\n\n\rPlease wait a few seconds and then click Refresh."));
        feedback_.SetLight(IntakeLight::Ew2, LightColor::Red);
        return false;
    };
    while (!name.isEmpty()) {
        if (!import(name, false)) return;
        if (!walk.Next(name)) return offline();
        // Leaves the loop rather than the method, so that the light does not stay yellow after a
        // halt.
        if (state_.HaltAvailableRefresh) break;
    }
    if (secondLooks.Any() && !state_.HaltAvailableRefresh) {
        secondLooks.Wait([this] { return state_.HaltAvailableRefresh; });
        for (const QString& again : std::as_const(owed)) {
            if (state_.HaltAvailableRefresh) break;
            if (!import(again, true)) return;
        }
    }
    feedback_.SetLight(IntakeLight::Ew2, LightColor::Green);
}

void RecorderConversion::ConvertDssToWav(QString& name, const QString& importSubdirectory) {
    const QString dssName = name; // name may be DirEntry itself
    // With "3" and "A1.dss" the recording is "3/A1.dss" below the DSS queue folder and its WAV
    // "3/A1.wav"; with "0" both lie in the queue folder itself.
    const bool inQueueFolder = importSubdirectory == QLatin1String("0");
    const QString folder = inQueueFolder
                               ? state_.DssQueueFolder
                               : state_.DssQueueFolder + importSubdirectory + QLatin1Char('/');
    const QString wavName = dssName.chopped(4) + QStringLiteral(".wav");
    const QString source = folder + dssName;
    const QString target = folder + wavName;
    // The import goes on with the WAV's name, whatever becomes of the
    // recording; a WAV already there is named in its own spelling.
    auto settle = [&] {
        // If the folder holds "A1.WAV", name becomes "A1.WAV" and the result is true; otherwise
        // name becomes "A1.wav" and the result is false.
        const QString found = FileOps::FindCaseVariant(folder, wavName);
        name = found.isEmpty() ? wavName : found;
        return !found.isEmpty();
    };

    // This first call also sets name for every way out below, so an early return still hands back
    // the WAV's name.
    if (settle()) return; // never over an existing WAV; the recording waits
    // Not read while its producer still writes it, nor deleted while held.
    if (IsHeldForMove(source)) return;
    const std::optional<qint16> result = CallConverter(source, target);
    // Without a usable result the recording stays where it is and the failure handling is not
    // called.
    if (!result) {
        dialogs_.Tell(state_.ProductTitle,
                      QStringLiteral("Conversion Error: ") +
                          QString::number(state_.ConverterResult),
                      DialogIcon::None);
        return;
    }
    if (*result == kTonforgeOk) {
        // If the recording cannot be deleted, its WAV is removed again, yet name keeps the WAV's
        // name. The caller cannot take the name as proof that the file exists.
        TakeConvertedRecording(source, target, state_.FileInUseTestMode);
    } else if (*result == kTonforgeTargetExists) {
        settle(); // made meanwhile, perhaps under another spelling
    } else {
        // The failure handling gets an empty sub-folder for the queue folder itself, not the "0"
        // this method was called with.
        HandleFailedConversion(QStringLiteral("dssQueue"), folder, dssName,
                               inQueueFolder ? QString() : importSubdirectory, state_, dialogs_,
                               failure_);
    }
}

} // namespace velmora
