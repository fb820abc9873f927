#include "intake/fallback_rename.h"

#include <QDir>
#include <QFile>

#include "intake/dictation_moves.h"
#include "platform/core/clock.h"
#include "platform/core/file_ops.h"
#include "platform/core/folder_work.h"
#include "platform/core/paths.h"
#include "settings/run_state.h"

namespace velmora {

namespace {

const QLatin1String kDictationPrefix("Dictation_");
constexpr qsizetype kAuthorLength = 80;
constexpr qsizetype kDictationAuthorLength = 14;
constexpr qsizetype kReferenceLength = 3;
// The file system's limit for one name, in its encoded bytes.
constexpr qsizetype kMaxNameBytes = 255;

QString TwoDigits(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// A name's extension and the part in front of its ".". The extension is
// the text after the last "." and is carried over whole, so "talk.mpeg"
// keeps "mpeg". A name without a "." there (none at all, nothing after it,
// or a blank after it, which no conforming name may hold) falls back to
// the three-character rule: the last three characters are the extension
// and everything in front of the last four the base.
struct NameParts {
    QStringView Base;
    QStringView Extension;
    qsizetype ExtensionStart = 0; // index of the extension's "." (or where it would be)
};

// A cut of a name never leaves half of a surrogate pair: no file name can
// hold one, and the name on disk would differ from the one reported.
QStringView WholeCharacters(QStringView s) {
    if (!s.isEmpty() && s.front().isLowSurrogate()) s = s.sliced(1);
    if (!s.isEmpty() && s.back().isHighSurrogate()) s.chop(1);
    return s;
}

NameParts ThreeCharacterSplit(QStringView name) {
    const qsizetype n = name.size();
    const qsizetype extLength = std::min<qsizetype>(3, n);
    return {WholeCharacters(n > 4 ? name.first(n - 4) : QStringView()),
            WholeCharacters(name.last(extLength)), std::max<qsizetype>(0, n - 4)};
}

NameParts SplitName(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0 && dot + 1 < name.size() && !name.sliced(dot + 1).contains(u' '))
        return {name.first(dot), name.sliced(dot + 1), dot};
    return ThreeCharacterSplit(name);
}

// Control characters (a line feed, a tab) would end up in list rows, reports
// and status records.
bool IsControl(QChar c) {
    return c.category() == QChar::Other_Control;
}

QString WithoutControls(QStringView s) {
    QString out = s.toString();
    for (QChar& c : out) {
        if (IsControl(c)) c = u'-';
    }
    return out;
}

qsizetype EncodedSize(QStringView s) {
    return QFile::encodeName(s.toString()).size();
}

QString AuthorFrom(QStringView oldName, const NameParts& parts) {
    QString author;
    if (oldName.startsWith(kDictationPrefix)) {
        const qsizetype start = kDictationPrefix.size();
        const qsizetype end = oldName.indexOf(u'_', start);
        // Without a second "_" the author runs to the extension.
        const QStringView between =
            end >= 0 ? oldName.sliced(start, end - start)
                     : (parts.Base.size() > start ? parts.Base.sliced(start) : QStringView());
        author = WholeCharacters(between.left(kDictationAuthorLength)).toString();
        if (author.isEmpty()) return QStringLiteral("Unknown");
    } else {
        // A name of three characters or fewer has no base name at all; one
        // with an empty base (".wav") gives an empty author.
        if (oldName.size() <= 3) return QStringLiteral("Unknown");
        author = WholeCharacters(parts.Base.left(kAuthorLength)).toString();
    }
    for (QChar& c : author) {
        if (c == u' ' || c == u'_' || c == u'.' || IsControl(c)) c = u'-';
    }
    return author;
}

QString ReferenceFrom(QStringView oldName, const NameParts& parts) {
    if (!oldName.startsWith(kDictationPrefix)) return QStringLiteral("0");
    qsizetype end = parts.ExtensionStart;
    // Exactly "-c.wav": "-C.WAV" is an ordinary ending.
    if (oldName.endsWith(u"-c.wav")) end = oldName.size() - 6;
    const qsizetype start = std::max<qsizetype>(0, end - kReferenceLength);
    return WithoutControls(WholeCharacters(oldName.sliced(start, end - start)));
}

bool SameFolder(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

// Whether the name stands for one file's bytes and no other's. Bytes that
// are not valid in the file-name encoding read as U+FFFD, and that text
// encodes to other bytes: a rename by it would miss the file or take
// another one whose name reads the same.
bool NameReadsBackToItsBytes(const QString& folder, const QString& fileName) {
    const QByteArray bytes = QFile::encodeName(fileName);
    if (QFile::decodeName(bytes) != fileName) return false;
    if (!fileName.contains(QChar::ReplacementCharacter)) return true;
    return FileOps::OtherNamesReadingAs(folder, fileName) == 0;
}

// The record and name for one way of reading the old name's extension. The
// author loses characters from its end until the name fits the file system,
// down to one character.
FallbackName Compose(QStringView oldName, const NameParts& parts, const QString& dateOrder,
                     int fallbackCounter, const QDateTime& now) {
    FallbackName out;
    DemographicFields& f = out.Fields;

    f.FileNumber = QStringLiteral("0");
    f.AuthorPin = 0;

    const QDate today = now.date();
    const QString month = TwoDigits(today.month());
    const QString day = TwoDigits(today.day());
    const QString year = QString::number(today.year());
    f.DictDateKey = today.year() * 10000 + today.month() * 100 + today.day();
    f.DictDate = dateOrder == QLatin1String("MMDDYY") ? month + u'/' + day + u'/' + year
                                                      : day + u'/' + month + u'/' + year;

    // The counter keeps names made within one second apart. An overflow of
    // the seconds starts the next minute at 0, and the date stays as it is.
    const QTime time = now.time();
    int hour = time.hour(), minute = time.minute(), second = time.second() + fallbackCounter;
    if (second > 59) {
        second = 0;
        if (++minute > 59) {
            minute = 0;
            if (++hour > 23) hour = 0;
        }
    }
    const QString hh = TwoDigits(hour), mm = TwoDigits(minute), ss = TwoDigits(second);
    f.DictTime = hh + u':' + mm + u':' + ss;
    f.DictDateTimeKey = year + month + day + hh + mm + ss;
    f.DeptNumber = 1;
    f.ExcAsg = 0;
    f.WorkNumber = 0;
    f.Reference = ReferenceFrom(oldName, parts);
    f.Status = QStringLiteral("0");
    f.Priority = QStringLiteral("0");
    f.Transcriptionist = QStringLiteral("Unknown");
    f.TranId = QStringLiteral("989");
    f.TranDate = month + u' ' + day + u' ' + year;
    f.TranTime = f.DictTime;

    const QString extension = WithoutControls(parts.Extension);
    const auto nameWith = [&](const QString& author) {
        const QStringList fields{f.FileNumber,
                                 QStringLiteral("0"),
                                 author,
                                 QStringLiteral("0"),
                                 QString::number(today.month()),
                                 QString::number(today.day()),
                                 year,
                                 hh,
                                 mm,
                                 ss,
                                 QStringLiteral("1"),
                                 QStringLiteral("0"),
                                 QStringLiteral("0"),
                                 f.Reference,
                                 f.Status,
                                 f.Priority};
        return fields.join(u' ') + QStringLiteral("_.") + extension;
    };
    QString author = AuthorFrom(oldName, parts);
    qsizetype excess = EncodedSize(nameWith(author)) - kMaxNameBytes;
    while (excess > 0) {
        const qsizetype n = author.size();
        const qsizetype last =
            n >= 2 && author[n - 1].isLowSurrogate() && author[n - 2].isHighSurrogate() ? 2 : 1;
        if (last >= n) break;
        excess -= EncodedSize(QStringView(author).last(last));
        author.chop(last);
    }
    f.AuthorName = author;
    out.NewName = nameWith(author);
    return out;
}

} // namespace

int NextFallbackCounter(int fallbackCounter) {
    const int next = fallbackCounter + 1;
    return next > 99 ? 1 : next;
}

FallbackName BuildFallbackName(QStringView oldName, const QString& dateOrder, int fallbackCounter,
                               const QDateTime& now) {
    FallbackName out = Compose(oldName, SplitName(oldName), dateOrder, fallbackCounter, now);
    // An extension so long that not one character of author fits beside it:
    // the three-character rule leaves room for the author.
    if (EncodedSize(out.NewName) > kMaxNameBytes)
        out = Compose(oldName, ThreeCharacterSplit(oldName), dateOrder, fallbackCounter, now);
    return out;
}

DemographicParseStatus DemographicFallbackRename(RunState& state, const Clock& clock,
                                                 const QString& folder, const QString& fileName,
                                                 FallbackMode mode, const FolderWork* work) {
    state.FallbackCounter = NextFallbackCounter(state.FallbackCounter);
    FallbackName fallback =
        BuildFallbackName(fileName, state.DateOrder, state.FallbackCounter, clock.Now());
    state.DemographicFields = fallback.Fields;
    state.OldFilePath = Paths::Join(folder, fileName);
    state.NewFilePath = Paths::Join(folder, fallback.NewName);

    // A name read from another folder (Completed, a queue) is left alone:
    // renaming "the same" name in the source folder would hit a different file.
    // Only a hold stops the rename: a read-only file can be renamed, and the
    // playback bypass of the in-use test does not reach a held file.
    bool renamed = false;
    if (SameFolder(folder, state.ActiveSourceFolder)) {
        const QString from = state.OldFilePath, to = state.NewFilePath;
        // Its own copies: a halt may leave it to end on its own.
        const auto rename = [from, to, folder, fileName] {
            return !IsHeldForMove(from) && NameReadsBackToItsBytes(folder, fileName) &&
                   FileOps::MoveNoReplace(from, to) == MoveResult::Ok;
        };
        // Given up (the caller's work tells it), it counts as not renamed.
        renamed = work ? work->Get(rename).value_or(false) : rename();
    }
    if (renamed) {
        state.DirEntry = fallback.NewName;
        return DemographicParseStatus::Renamed;
    }
    return mode == FallbackMode::Fault ? DemographicParseStatus::Fault
                                       : DemographicParseStatus::KeptName;
}

} // namespace velmora
