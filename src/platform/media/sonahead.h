#pragma once

#include <QString>

namespace velmora {

// Result codes of AddHdr. 0 and 5 both mean the WAV at the target is
// complete; any other code means nothing was written there.
enum SonaheadResult : quint8 {
    kSonaheadOk = 0,
    kSonaheadSourceUnreadable = 1,
    kSonaheadTargetExists = 2,
    kSonaheadTargetUnwritable = 3,
    kSonaheadTooLarge = 4,
    kSonaheadEmptyBody = 5, // written, but the recording held no sound
};

// Turns an eU2 recording (8 kHz mono mu-law sound without a header) into a
// WAV file by putting a WAV header of format 7 in front of the sound.
class Sonahead {
  public:
    // Writes target under a dot-temp name and renames it into place without
    // replacing an existing file; both files are closed on return.
    static quint8 AddHdr(const QString& source, const QString& target);
};

} // namespace velmora
