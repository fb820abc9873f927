#pragma once

#include "intake/conversion_failure.h"
#include "settings/general_settings.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class Dialogs;
class IntakeFeedback;
struct RunState;

// The settings that switch the conversion steps, read live at every call:
// references to the fields of the live settings record.
struct ConversionSettings {
    const QString& AutoImportMode;
    const QString& Ds2QueuePath;
    const QString& Eu2QueuePath;
    const QString& Ew2QueuePath;

    static ConversionSettings From(const GeneralSettings& settings) {
        return {settings.AutoImportMode, settings.Ds2QueuePath, settings.Eu2QueuePath,
                settings.Ew2QueuePath};
    }
};

// Turns recorder files into WAV dictations: the DS2, eU2 and eW2 steps of the
// intake sweep, and the DSS conversion the import calls for each DSS file.
class RecorderConversion {
  public:
    // The converter call: source and target paths; no value when no converter
    // can be had for the rate.
    using ConverterCall = std::function<std::optional<int>(
        const QString& wavConversionRate, const QString& source, const QString& target)>;
    using HeaderCall = std::function<quint8(const QString& source, const QString& target)>;

    RecorderConversion(RunState& state, ConversionSettings settings, Dialogs& dialogs,
                       IntakeFeedback& feedback, ConversionFailureHandler& failure);

    // The tenth-second pause between files (lets the interface run); by
    // default the feedback's event processing.
    void SetPause(std::function<void()> pauseTenthSecond) { pause_ = std::move(pauseTenthSecond); }
    // The converter and header writer; by default the FFmpeg converters and
    // Sonahead. Tests put in their own.
    void SetConverter(ConverterCall call) { convert_ = std::move(call); }
    void SetHeaderWriter(HeaderCall call) { addHdr_ = std::move(call); }

    void ConvertDs2QueueFiles();
    void ImportEu2Files();
    void ImportEw2Files();
    // Converts one DSS file of the DSS queue folder ("0") or of an import
    // sub-folder (its number as text) into a WAV beside it. On return name
    // holds the WAV's name, also when no WAV could be made.
    void ConvertDssToWav(QString& name, const QString& importSubdirectory);

    // The name a recording's WAV gets: every ".<ext>" replaced by ".wav",
    // whatever its letter case.
    static QString WavNameFor(const QString& name, const QString& extension);

  private:
    // The converter's result as the program keeps it; no value when the call
    // could not be made (no converter, or a result beyond 16 bits).
    std::optional<qint16> CallConverter(const QString& source, const QString& target);
    void Pause();

    RunState& state_;
    ConversionSettings settings_;
    Dialogs& dialogs_;
    IntakeFeedback& feedback_;
    ConversionFailureHandler& failure_;
    std::function<void()> pause_;
    ConverterCall convert_;
    HeaderCall addHdr_;
};

} // namespace velmora
