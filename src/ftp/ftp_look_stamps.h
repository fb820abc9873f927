#pragma once

#include <QDate>
#include <QString>

#include "platform/ftp/ftp_client.h"

namespace velmora {

// The grain of the times to the second (MDTM's, an MLSD or MLST fact's) that
// one server keeps, as the times seen of its files tell it: a second once
// one time fell on an odd second (or a fraction of one), two seconds while
// every time fell on an even one (a FAT disk), a minute while every time
// was a whole minute; nothing seen: a minute. Where the grain cannot be
// told, the coarser: it only ever gets finer as times are seen.
class FtpStampGrain {
  public:
    // The look's times to the second, where they can be the file's
    // (StampBelievable).
    void Note(const FtpFileFacts& facts);
    // A time as MDTM sends it ("20261215060102[.fff]"); other texts are not
    // times and tell nothing.
    void NoteTime(const QString& time);
    qint64 FineUnitMs() const;

  private:
    bool offMinute_ = false; // a time not a whole minute was seen
    bool oddSecond_ = false; // a time on an odd second, or with a fraction
};

// The stamp of a look that a later look is held against: MDTM's where it
// answered, else the listing line's time. A stamp proves nothing of its own
// unit: a LIST line's minute, and for MDTM's and an MLSD or MLST fact's time
// the grain its server keeps (`fineUnitMs`, FtpStampGrain's). 0: the look
// has no stamp.
qint64 StampUnitMs(const FtpFileFacts& facts, qint64 fineUnitMs);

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

// Two listing times ("list=" LIST lines') of one file can be the same time:
// the same text, or, where the line has since gone from the time of day to
// the year (a file over half a year old), the day of `earlier` in the year
// that `earlierSeenOn` (the day it was read) gives it. Anything else, or a
// time that cannot be read, is another time.
bool ListedTimesSame(const QString& earlier, QDate earlierSeenOn, const QString& later);

} // namespace velmora
