#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Result codes of a recorder-format conversion. 0 is the only success; the
// intake keeps the code as a signed 16-bit number and shows it to the user.
enum TonforgeResult : int {
    kTonforgeOk = 0,
    kTonforgeSourceUnreadable = 1,  // missing, unreadable, or not a format the decoder knows
    kTonforgeUnsupportedFormat = 2, // DS2: no decoder is available for it
    kTonforgeNoAudio = 3,           // no audio stream, or not one sample of sound
    kTonforgeDecodeFailed = 4,      // the decoder or the resampler gave up part-way
    kTonforgeTargetExists = 5,      // a file of the target's name is there: nothing written
    kTonforgeTargetUnwritable = 6,  // the output could not be written or put in place
};

// The converter rates by the setting's text: "8" 8000, "11" 11025, "12"
// 12000, "16" 16000, "22" 22050, "44" 44100 Hz. 0 for any other text.
int TonforgeRateHz(const QString& wavConversionRate);

// One converter: decodes a recording with FFmpeg and writes it as a 16-bit PCM
// mono WAV at the converter's rate. The WAV is written under a dot-temp name
// in the target's folder and renamed into place without replacing anything,
// so a half-written or failed conversion never leaves a file under the target
// name. Both files are closed when WriteFile returns.
class TonforgeConverter {
  public:
    explicit TonforgeConverter(int rateHz) : rateHz_(rateHz) {}
    // The converter for the setting's text; none for a text that names no rate.
    static std::optional<TonforgeConverter> ForRate(const QString& wavConversionRate);

    int RateHz() const { return rateHz_; }
    // Converts source into target; a TonforgeResult.
    int WriteFile(const QString& source, const QString& target) const;

  private:
    int rateHz_;
};

} // namespace velmora
