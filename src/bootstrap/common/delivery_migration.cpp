#include "bootstrap/common/delivery_migration.h"

#include <QFileInfo>

#include "bootstrap/common/database_copy.h"
#include "bootstrap/common/install_paths.h"
#include "platform/core/file_ops.h"
#include "platform/core/paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Where SQLite keeps its file change counter: four bytes, big-endian.
constexpr int kChangeCounterAt = 24;

const QString kRecordName = QStringLiteral(".Velmora.mdb.migrated");
const QString kOriginalName = QStringLiteral(".Velmora.mdb.delivered");
const QString kWorkName = QStringLiteral(".Velmora.mdb.carried");

QByteArray DigestOf(const QString& path) {
    return FileIdentity::Of(path).digest;
}

QString IdentityText(const FileIdentity& id) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(id.device)
        .arg(id.inode)
        .arg(id.size)
        .arg(id.modifiedNs)
        .arg(id.changedNs)
        .arg(id.changeCounter)
        .arg(QString::fromLatin1(id.digest.toHex()));
}

std::optional<FileIdentity> IdentityFrom(const QStringList& parts) {
    if (parts.size() != 7) return std::nullopt;
    bool ok[6] = {};
    FileIdentity id;
    id.present = true;
    id.device = parts[0].toULongLong(&ok[0]);
    id.inode = parts[1].toULongLong(&ok[1]);
    id.size = parts[2].toLongLong(&ok[2]);
    id.modifiedNs = parts[3].toLongLong(&ok[3]);
    id.changedNs = parts[4].toLongLong(&ok[4]);
    id.changeCounter = parts[5].toUInt(&ok[5]);
    id.digest = QByteArray::fromHex(parts[6].toLatin1());
    for (bool b : ok)
        if (!b) return std::nullopt;
    if (id.digest.isEmpty()) return std::nullopt;
    return id;
}

void RemoveWithSideFiles(const QString& file) {
    for (const char* side : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(side));
}

MigrationResult Failed(const QString& text) {
    return MigrationResult{false, text, {}};
}

} // namespace

FileIdentity FileIdentity::Of(const QString& path) {
    FileIdentity id;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return id;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return id;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray head;
    char buffer[65536];
    bool read = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read = false;
        if (n <= 0) break;
        hash.addData(QByteArrayView(buffer, n));
        if (head.size() < kChangeCounterAt + 4) head.append(buffer, int(n));
    }
    ::close(fd);
    if (!read) return id;
    id.present = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    if (head.size() >= kChangeCounterAt + 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(head.constData() + kChangeCounterAt);
        id.changeCounter = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
    }
    id.digest = hash.result();
    return id;
}

QString MigrationRecord::PathIn(const QString& installFolder) {
    return Paths::Join(installFolder, kRecordName);
}

QString MigrationRecord::OriginalPathIn(const QString& installFolder) {
    return Paths::Join(installFolder, kOriginalName);
}

std::optional<MigrationRecord> MigrationRecord::Read(const QString& installFolder) {
    bool ok = false;
    const QByteArray data = FileOps::ReadFile(PathIn(installFolder), &ok);
    if (!ok) return std::nullopt;
    MigrationRecord record;
    for (const QString& line : QString::fromUtf8(data).split(QLatin1Char('\n'))) {
        QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.isEmpty()) continue;
        const QString key = parts.takeFirst();
        if (key == QLatin1String("copy") && parts.isEmpty()) {
            record.copyOfLive = true;
        } else if (key == QLatin1String("original") && parts.size() == 1) {
            record.original = QByteArray::fromHex(parts[0].toLatin1());
        } else if (key == QLatin1String("made") && parts.size() == 8) {
            const QByteArray result = QByteArray::fromHex(parts.takeFirst().toLatin1());
            const std::optional<FileIdentity> live = IdentityFrom(parts);
            if (result.isEmpty() || !live) return std::nullopt;
            record.made << Made{result, *live};
        } else {
            return std::nullopt; // not ours, or cut short: no record
        }
    }
    if (record.copyOfLive == !record.original.isEmpty()) return std::nullopt;
    return record;
}

bool MigrationRecord::Write(const QString& installFolder) const {
    QStringList lines;
    if (copyOfLive)
        lines << QStringLiteral("copy");
    else
        lines << QStringLiteral("original ") + QString::fromLatin1(original.toHex());
    for (const Made& m : made)
        lines << QStringLiteral("made ") + QString::fromLatin1(m.result.toHex()) +
                     QLatin1Char(' ') + IdentityText(m.live);
    return FileOps::WriteFileAtomic(PathIn(installFolder),
                                    (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

void MigrationRecord::Remove(const QString& installFolder) {
    QFile::remove(PathIn(installFolder));
    QFile::remove(OriginalPathIn(installFolder));
}

std::optional<FileIdentity> MigrationRecord::LiveWhenMade(const QString& delivered) const {
    const QByteArray digest = DigestOf(delivered);
    if (digest.isEmpty()) return std::nullopt;
    for (const Made& m : made)
        if (m.result == digest) return m.live;
    return std::nullopt;
}

MigrationResult MigrateDelivery(const InstallPaths& paths, const QString& delivered,
                                bool copyOfLive) {
    const QString folder = paths.InstallFolder();
    const QString live = paths.LiveDatabase();
    if (!FileOps::IsFile(delivered))
        return Failed(QStringLiteral("the delivered settings database is missing"));
    // Before anything reads it: a commit after this point shows as a change.
    const FileIdentity liveBefore = FileIdentity::Of(live);
    // No live settings at all is nothing to carry: the delivered settings
    // keep their own values and those written first. Live settings that are
    // there but cannot be read might hold the user's: refused.
    if (!liveBefore.present && QFileInfo::exists(live))
        return Failed(QStringLiteral("the live settings database cannot be read"));

    std::optional<MigrationRecord> record = MigrationRecord::Read(folder);
    // Our own earlier migration of this delivery: the next one starts where
    // that one started, and may still be made where the result is not in
    // place yet (both stay listed).
    const QString original = MigrationRecord::OriginalPathIn(folder);
    const bool again = record && record->copyOfLive == copyOfLive &&
                       record->LiveWhenMade(delivered) &&
                       (copyOfLive || DigestOf(original) == record->original);
    if (again) {
        // Only the result in place now, and the one made next, may still be met.
        const QByteArray inPlace = DigestOf(delivered);
        QList<MigrationRecord::Made> kept;
        for (const MigrationRecord::Made& m : record->made)
            if (m.result == inPlace) kept << m;
        record->made = kept;
    } else {
        MigrationRecord::Remove(folder);
        record = MigrationRecord{};
        record->copyOfLive = copyOfLive;
    }
    const QString work = Paths::Join(folder, kWorkName);
    RemoveWithSideFiles(work);
    const auto fail = [&](const QString& why) {
        RemoveWithSideFiles(work);
        if (!again) MigrationRecord::Remove(folder);
        return Failed(why);
    };
    if (copyOfLive) {
        // A copy of the live file as it is now, as "2" made one.
        if (!CopyThroughSqlite(live, work))
            return fail(QStringLiteral("no copy of the live settings database can be made"));
    } else {
        if (!again) {
            // Kept as it arrived, for a migration from the live file as it
            // is when the delivery goes in place.
            if (FileOps::CopyReplacing(delivered, original) != MoveResult::Ok ||
                !FileOps::SameContent(delivered, original))
                return fail(QStringLiteral("the delivered settings database cannot be kept "
                                           "beside the live one; make room on the drive"));
            record->original = DigestOf(original);
        }
        if (FileOps::CopyReplacing(original, work) != MoveResult::Ok ||
            DigestOf(work) != record->original)
            return fail(QStringLiteral("no working copy of the delivered database can be made"));
    }
    MigrationResult result = MigrateSettingsDatabase(live, work);
    if (!result.ok) {
        RemoveWithSideFiles(work);
        if (!again) MigrationRecord::Remove(folder);
        return result;
    }
    // Listed before the result takes the delivered file's place: whichever
    // of the two is there, the record says what it was made from.
    // The same settings give the same file: it was made from the live file
    // as it is now.
    const QByteArray made = DigestOf(work);
    record->made.removeIf([&](const MigrationRecord::Made& m) { return m.result == made; });
    record->made << MigrationRecord::Made{made, liveBefore};
    if (!record->Write(folder))
        return fail(QStringLiteral("what the settings were carried from cannot be noted in "
                                   "\"%1\"")
                        .arg(MigrationRecord::PathIn(folder)));
    if (FileOps::MoveReplacing(work, delivered) != MoveResult::Ok)
        return fail(QStringLiteral("the migrated database cannot take the delivered one's place"));
    return result;
}

} // namespace velmora
