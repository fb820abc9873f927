#pragma once

#include <QString>

#include "platform/ftp/ftp_client.h"

namespace velmora {

// The stamp of a look that a later look is held against: MDTM's where it
// answered, else the listing line's time. A stamp proves nothing of its own
// unit: MDTM's and an MLSD or MLST fact's second, a LIST line's minute.
// 0: the look has no stamp.
qint64 StampUnitMs(const FtpFileFacts& facts);

// The time MDTM gave (or an MLSD or MLST fact) and the time a listing line
// gave of the same file can both be the file's: the same second for a fact,
// the same minute, day or year a LIST line shows, in any time zone. A time
// that cannot be read says nothing against the other.
bool TimesAgree(const QString& modified, const QString& listed);

// A look's stamp can be the file's: not before 1980 (an unset time), and, where
// the look gave both MDTM's time and a listing line's, the two agree. A
// server answering one time for every file, or a time of its own making,
// fails this where its listing shows the file's real time.
bool StampBelievable(const FtpFileFacts& facts);

} // namespace velmora
