// The settings upkeep at the start, as the splash runs it: every kind of live
// settings file against every kind of backup. Each row checks what is started
// (the office's settings, the backup's, the shipped ones, or nothing), what
// the transcriptionist is told, and that every byte of the files as they were
// is still on the drive (the live file where it was, or kept aside).
#include "platform/core/file_ops.h"
#include "settings/database_upkeep.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "shell/init_splash_window.h"
#include "support/fake_clock.h"
#include "support/fault_injection.h"
#include "support/scripted_dialogs.h"
#include "support/shipped_database.h"
#include "support/temp_drive.h"
#include "support/wal_holder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {
namespace {

using test::ReadAll;

const QString kShipped = test::ShippedDatabaseFile();

void SetOem(const QString& db, const QString& value) {
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("oem"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        q.prepare(QStringLiteral("UPDATE GeneralSettings SET OEMLogo = ?"));
        q.addBindValue(value);
        ASSERT_TRUE(q.exec());
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("oem"));
}

QString OemOf(const QString& db) {
    QString value;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rd"));
        c.setDatabaseName(db);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            QSqlQuery q(c);
            if (q.exec(QStringLiteral("SELECT OEMLogo FROM GeneralSettings")) && q.next())
                value = q.value(0).toString();
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rd"));
    return value;
}

// Overwrites the pages in the middle of a database file: it still opens, and
// the integrity check finds it malformed.
void OverwriteMiddlePages(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 3 * 4096);
    f.seek(4096);
    f.write(QByteArray(f.size() - 2 * 4096, '\xA5'));
}

void Truncate(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() / 2));
}

// Another process holds a POSIX write lock over the whole file, as another
// program's SQLite does in an exclusive transaction: SQLite's locks are taken
// per process, so this one must not hold it itself.
class LockedByAnotherProcess {
  public:
    explicit LockedByAnotherProcess(const QString& path) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        const QByteArray name = QFile::encodeName(path);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(name.constData(), O_RDWR);
            struct flock fl = {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0 ? '1' : '0';
            if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
            char end;
            while (::read(release[0], &end, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = '0';
        locked_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~LockedByAnotherProcess() {
        if (release_ >= 0) ::close(release_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool IsLocked() const { return locked_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

// This thread reads files as their modes say, root included: root gives up
// its rights to pass over file modes (the effective capabilities, which are
// the thread's own) while the object lives.
class FileModesApply {
  public:
    FileModesApply() {
        if (::geteuid() != 0) return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~FileModesApply() {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    // False when root kept its rights: a mode 000 file is still readable.
    bool Applies() const { return ::geteuid() != 0 || dropped_; }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

enum class Live {
    Sound,
    Busy,
    PagesOverwritten,
    Truncated,
    Text,
    EmptyJournal,
    Folder,
    Unreadable,
    EmptyWal,                // sound, with an empty write-ahead log left over
    HeldInWalMode,           // sound, held open in WAL mode by another program
    DamagedLiveWithEmptyWal, // damaged, with an empty write-ahead log left over
    DamagedLiveHeldInWalMode // damaged, held open in WAL mode by another program
};
enum class Backup {
    Intact,
    Damaged,
    Empty,
    Missing,
    OtherOwner,    // damaged, another user's: protected links refuse a second name
    LinkRefused,   // damaged, on a file system that makes no hard links
    KeptByNoMeans, // damaged, and neither a second name nor a rename is allowed
    LinkToFolder,  // a symbolic link to a folder elsewhere
    LinkToItself,  // a symbolic link that leads to its own name
    Denied,        // sound, but this user may not read it
    Locked,        // sound, locked by another program
    WalMode        // sound, in WAL mode
};
// Whose settings the start goes on with.
enum class Started { Office, Backup, Shipped, Nothing };

const char* Name(Live l) {
    switch (l) {
    case Live::Sound:
        return "SoundLive";
    case Live::Busy:
        return "BusyLive";
    case Live::PagesOverwritten:
        return "PagesOverwrittenLive";
    case Live::Truncated:
        return "TruncatedLive";
    case Live::Text:
        return "TextLive";
    case Live::EmptyJournal:
        return "DamagedLiveWithEmptyJournal";
    case Live::Folder:
        return "FolderForLive";
    case Live::EmptyWal:
        return "SoundLiveWithEmptyWal";
    case Live::HeldInWalMode:
        return "SoundLiveHeldInWalMode";
    case Live::DamagedLiveWithEmptyWal:
        return "DamagedLiveWithEmptyWal";
    case Live::DamagedLiveHeldInWalMode:
        return "DamagedLiveHeldInWalMode";
    case Live::Unreadable:
        break;
    }
    return "UnreadableLive";
}
const char* Name(Backup b) {
    switch (b) {
    case Backup::Intact:
        return "IntactBackup";
    case Backup::Damaged:
        return "DamagedBackup";
    case Backup::Empty:
        return "EmptyBackup";
    case Backup::OtherOwner:
        return "DamagedBackupOfAnotherUser";
    case Backup::LinkRefused:
        return "DamagedBackupWhereLinksAreRefused";
    case Backup::KeptByNoMeans:
        return "DamagedBackupThatCannotBeMoved";
    case Backup::LinkToFolder:
        return "BackupLinkToAFolder";
    case Backup::LinkToItself:
        return "BackupLinkToItself";
    case Backup::Denied:
        return "BackupThisUserMayNotRead";
    case Backup::Locked:
        return "BackupLockedByAnotherProgram";
    case Backup::WalMode:
        return "IntactBackupInWalMode";
    case Backup::Missing:
        break;
    }
    return "NoBackup";
}

// A backup that goes aside under its kept name, before a new one takes its
// name or at a start on the shipped settings.
bool GoesAside(Backup b) {
    return b == Backup::Damaged || b == Backup::Empty || b == Backup::OtherOwner ||
           b == Backup::LinkRefused || b == Backup::LinkToFolder || b == Backup::LinkToItself ||
           b == Backup::Denied;
}
// Not sound, and it stays where it is: no new backup takes its name.
bool Stays(Backup b) {
    return b == Backup::Locked || b == Backup::KeptByNoMeans;
}
bool IsLink(Backup b) {
    return b == Backup::LinkToFolder || b == Backup::LinkToItself;
}
bool IsSound(Backup b) {
    return b == Backup::Intact || b == Backup::WalMode;
}

// Turns a database to WAL mode; SQLite removes its log on closing.
void ToWalMode(const QString& db) {
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        q.finish();
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wal"));
    ASSERT_EQ(ReadAll(db).mid(18, 2), QByteArray("\x02\x02", 2));
}

// Held by another program: left alone, and the start says who holds it.
bool IsHeld(Live l) {
    return l == Live::Busy || l == Live::HeldInWalMode || l == Live::DamagedLiveHeldInWalMode;
}
bool IsSound(Live l) {
    return l == Live::Sound || l == Live::EmptyWal;
}
bool IsDamage(Live l) {
    return !IsSound(l) && !IsHeld(l) && l != Live::Unreadable;
}

struct Row {
    Live live;
    Backup backup;
};
void PrintTo(const Row& r, std::ostream* os) {
    *os << Name(r.live) << Name(r.backup);
}

class SettingsUpkeepTable : public ::testing::TestWithParam<Row> {
  protected:
    QString File(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
    QString Live() const { return File(QStringLiteral("Velmora.mdb")); }
    QString BackupFile() const { return File(QStringLiteral("Backup_Velmora.mdb")); }
    QString Kept() const { return File(DatabaseUpkeep::KeptDamagedName(clock_.Now())); }
    QString KeptBackup() const { return File(DatabaseUpkeep::KeptDamagedBackupName(clock_.Now())); }
    QString Elsewhere() const { return drive_.Root() + QStringLiteral("/Elsewhere"); }
    void TearDown() override {
        test::SetLinkFault(nullptr);
        test::SetRenameFault(nullptr);
    }

    test::TempDrive drive_;
    QString folder_ = drive_.ProgramFolder();
    FakeClock clock_;
};

TEST_P(SettingsUpkeepTable, StartsOnTheBestThereIsAndSaysSo) {
    const Row row = GetParam();
    QDir().mkpath(File(QStringLiteral("Shipped")));
    ASSERT_TRUE(QFile::copy(kShipped, File(QStringLiteral("Shipped/Velmora.mdb"))));
    const QString shippedOem = OemOf(kShipped);
    ASSERT_NE(shippedOem, QStringLiteral("OFFICE"));

    // The office's settings, then the backup and the live file as the row has them.
    ASSERT_TRUE(QFile::copy(kShipped, Live()));
    QFile(Live()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    SetOem(Live(), QStringLiteral("OFFICE"));
    if (row.backup != Backup::Missing) {
        ASSERT_TRUE(QFile::copy(Live(), BackupFile()));
        QFile(BackupFile()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        SetOem(BackupFile(), QStringLiteral("BACKUP"));
    }
    switch (row.backup) {
    case Backup::Intact:
    case Backup::Missing:
    case Backup::Locked:
        break;
    case Backup::Damaged:
    case Backup::LinkRefused:
    case Backup::KeptByNoMeans:
        OverwriteMiddlePages(BackupFile());
        break;
    case Backup::OtherOwner:
        OverwriteMiddlePages(BackupFile());
        // As an administrator's earlier run leaves it: readable, not writable.
        if (::chown(QFile::encodeName(BackupFile()).constData(), 65534, 65534) != 0)
            GTEST_SKIP() << "only root can give the backup another owner";
        ASSERT_EQ(::chmod(QFile::encodeName(BackupFile()).constData(), 0644), 0);
        break;
    case Backup::Empty:
        test::WriteOldFile(BackupFile(), QByteArray());
        break;
    case Backup::LinkToFolder:
        QFile::remove(BackupFile());
        QDir().mkpath(Elsewhere());
        test::WriteOldFile(Elsewhere() + QStringLiteral("/note.txt"), "the office's own folder");
        ASSERT_TRUE(QFile::link(Elsewhere(), BackupFile()));
        break;
    case Backup::LinkToItself:
        QFile::remove(BackupFile());
        ASSERT_EQ(::symlink("Backup_Velmora.mdb", QFile::encodeName(BackupFile()).constData()), 0);
        break;
    case Backup::Denied:
        QFile(BackupFile()).setPermissions({});
        break;
    case Backup::WalMode:
        ToWalMode(BackupFile());
        break;
    }
    const QString linkTarget = QFileInfo(BackupFile()).symLinkTarget();
    const QString journal = Live() + QStringLiteral("-journal");
    const QString wal = Live() + QStringLiteral("-wal");
    std::unique_ptr<test::WalHolder> walHolder;
    if (row.live == Live::HeldInWalMode || row.live == Live::DamagedLiveHeldInWalMode) {
        walHolder = std::make_unique<test::WalHolder>(Live());
        ASSERT_TRUE(walHolder->IsHolding());
        ASSERT_EQ(QFileInfo(wal).size(), 0);
    }
    switch (row.live) {
    case Live::Sound:
    case Live::Busy:
    case Live::Unreadable:
    case Live::HeldInWalMode:
        break;
    case Live::EmptyWal:
        test::WriteOldFile(wal, QByteArray());
        break;
    case Live::DamagedLiveWithEmptyWal:
        OverwriteMiddlePages(Live());
        test::WriteOldFile(wal, QByteArray());
        break;
    case Live::DamagedLiveHeldInWalMode:
        OverwriteMiddlePages(Live());
        break;
    case Live::PagesOverwritten:
        OverwriteMiddlePages(Live());
        break;
    case Live::Truncated:
        Truncate(Live());
        break;
    case Live::Text:
        test::WriteOldFile(Live(), "Settings moved to the new server, ask Dana.\r\n");
        break;
    case Live::EmptyJournal:
        OverwriteMiddlePages(Live());
        test::WriteOldFile(journal, QByteArray());
        break;
    case Live::Folder:
        QFile::remove(Live());
        QDir().mkpath(Live());
        test::WriteOldFile(Live() + QStringLiteral("/note.txt"), "kept in the wrong place");
        break;
    }
    const QByteArray liveBefore =
        row.live == Live::Folder ? ReadAll(Live() + "/note.txt") : ReadAll(Live());
    const QByteArray backupBefore = ReadAll(BackupFile());

    test::ScriptedDialogs dialogs;
    test::RecordingShell shell;
    RunState state;
    SettingsDatabase database;
    database.SetBusyTimeout(200); // the busy row waits this long, not five seconds
    InitSplashWindow splash(folder_, state, database, clock_, dialogs, shell);

    InitSplashWindow::LoadResult result;
    // The backup as the row has it while the start runs.
    std::unique_ptr<FileModesApply> modes;
    if (row.backup == Backup::OtherOwner || row.backup == Backup::Denied) {
        modes = std::make_unique<FileModesApply>();
        ASSERT_TRUE(modes->Applies()) << "root could not give up its rights over file modes";
    }
    if (row.backup == Backup::LinkRefused || row.backup == Backup::KeptByNoMeans)
        test::SetLinkFault([](const QString&, const QString&) { return EPERM; });
    if (row.backup == Backup::KeptByNoMeans) {
        const QString keptBackup = KeptBackup();
        test::SetRenameFault([keptBackup](const QString&, const QString& to) {
            return to == keptBackup ? EPERM : 0;
        });
    }
    std::unique_ptr<LockedByAnotherProcess> backupLock;
    if (row.backup == Backup::Locked) {
        backupLock = std::make_unique<LockedByAnotherProcess>(BackupFile());
        ASSERT_TRUE(backupLock->IsLocked());
    }
    if (walHolder) {
        result = splash.Load();
        if (!dialogs.shown().isEmpty())
            EXPECT_TRUE(dialogs.shown()[0].text.contains(
                QStringLiteral("(process %1)").arg(walHolder->Pid())))
                << dialogs.shown()[0].text.toStdString();
        walHolder->Release();
    } else if (row.live == Live::Busy) {
        LockedByAnotherProcess lock(Live());
        ASSERT_TRUE(lock.IsLocked());
        result = splash.Load();
        if (!dialogs.shown().isEmpty())
            EXPECT_TRUE(
                dialogs.shown()[0].text.contains(QStringLiteral("(process %1)").arg(lock.Pid())))
                << dialogs.shown()[0].text.toStdString();
    } else if (row.live == Live::Unreadable) {
        QFile(Live()).setPermissions({});
        FileModesApply modes;
        ASSERT_TRUE(modes.Applies()) << "root could not give up its rights over file modes";
        result = splash.Load();
    } else {
        result = splash.Load();
    }
    modes.reset();
    test::SetLinkFault(nullptr);
    test::SetRenameFault(nullptr);
    const qint64 backupHolder = backupLock ? backupLock->Pid() : 0;
    backupLock.reset();
    QFile(Live()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // What is started.
    Started expected = Started::Nothing;
    if (IsSound(row.live))
        expected = Started::Office;
    else if (IsDamage(row.live))
        expected = IsSound(row.backup) ? Started::Backup : Started::Shipped;
    EXPECT_EQ(result, expected == Started::Nothing ? InitSplashWindow::LoadResult::EndProgram
                                                   : InitSplashWindow::LoadResult::Show);
    switch (expected) {
    case Started::Office:
        EXPECT_EQ(state.OemLogoCode, QStringLiteral("OFFICE"));
        break;
    case Started::Backup:
        EXPECT_EQ(state.OemLogoCode, QStringLiteral("BACKUP"));
        break;
    case Started::Shipped:
        EXPECT_EQ(OemOf(Live()), shippedOem);
        EXPECT_TRUE(DatabaseUpkeep::IsIntact(Live()));
        break;
    case Started::Nothing:
        break;
    }

    // What is said.
    const QString live = QDir::toNativeSeparators(Live());
    const QString backup = QDir::toNativeSeparators(BackupFile());
    const QString kept = QDir::toNativeSeparators(Kept());
    const QString keptBackup = QDir::toNativeSeparators(KeptBackup());
    // What the backup is, as the start tells it.
    QString backupIs = QStringLiteral("The backup \"%1\" is damaged.").arg(backup);
    if (row.backup == Backup::Missing)
        backupIs = QStringLiteral("The backup \"%1\" is missing.").arg(backup);
    if (row.backup == Backup::Denied)
        backupIs = QStringLiteral("The backup \"%1\" may not be read by this user.").arg(backup);
    if (row.backup == Backup::Locked)
        backupIs = QStringLiteral("The backup \"%1\" is locked by another program, ").arg(backup);
    if (row.backup == Backup::LinkToFolder)
        backupIs = QStringLiteral("The backup \"%1\" is a link to \"%2\", a folder, not a "
                                  "settings file.")
                       .arg(backup, QDir::toNativeSeparators(Elsewhere()));
    if (row.backup == Backup::LinkToItself)
        backupIs = QStringLiteral("The backup \"%1\" is a link to \"%1\", which cannot be read.")
                       .arg(backup);
    QString title;
    QStringList says;
    if (IsHeld(row.live)) {
        title = QStringLiteral("Velmora - Cannot Start");
        says << QStringLiteral("\"%1\" is locked by another program").arg(live)
             << QStringLiteral("Close that program");
    } else if (row.live == Live::Unreadable) {
        title = QStringLiteral("Velmora - Cannot Start");
        says << QStringLiteral("\"%1\" may not be read by this user").arg(live)
             << QStringLiteral("Give this user the right to read and change it");
    } else if (IsSound(row.live) && GoesAside(row.backup)) {
        // The compaction's new backup does not take a damaged one's name
        // before it is kept aside.
        title = QStringLiteral("Velmora - Backup Kept Aside");
        says << backupIs << QStringLiteral("It was kept as \"%1\"").arg(keptBackup);
    } else if (IsSound(row.live) && Stays(row.backup)) {
        // Said once, with why no new backup took its place.
        title = QStringLiteral("Velmora - Backup Not Replaced");
        says << backupIs << QStringLiteral("It was left as it is, and no new backup");
        if (row.backup == Backup::Locked)
            says << QStringLiteral("(process %1)").arg(backupHolder);
        else
            says << QStringLiteral("It could not be kept under another name (%1).")
                        .arg(QString::fromLocal8Bit(std::strerror(EPERM)));
    } else if (IsDamage(row.live)) {
        says << (row.live == Live::Folder
                     ? QStringLiteral("\"%1\" was a folder, not a settings file.").arg(live)
                     : QStringLiteral("\"%1\" was damaged.").arg(live))
             << QStringLiteral("kept as \"%1\"").arg(kept);
        if (IsSound(row.backup)) {
            title = QStringLiteral("Velmora - Settings Restored");
            says << QStringLiteral("restored from the backup \"%1\"").arg(backup);
        } else {
            title = QStringLiteral("Velmora - Settings Replaced");
            says << backupIs << QStringLiteral("starts with the settings it was installed with");
            // Said once: a backup that is not sound goes aside at this start.
            if (GoesAside(row.backup))
                says << QStringLiteral("The backup was kept as \"%1\".").arg(keptBackup);
            else if (row.backup != Backup::Missing)
                says << QStringLiteral("The backup was left as it is.");
        }
    }
    if (title.isEmpty()) {
        EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown()[0].text.toStdString();
    } else {
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown()[0].title, title);
        for (const QString& part : says)
            EXPECT_TRUE(dialogs.shown()[0].text.contains(part))
                << "lacks: " << part.toStdString()
                << "\nin: " << dialogs.shown()[0].text.toStdString();
    }

    // Nothing the office had is gone.
    const bool keptAside = GoesAside(row.backup) && (IsSound(row.live) || IsDamage(row.live));
    if (IsSound(row.live) && !Stays(row.backup)) {
        // The compaction's swap: the backup is the live file as it was.
        EXPECT_EQ(ReadAll(BackupFile()), liveBefore);
    } else if (keptAside) {
        EXPECT_FALSE(QFileInfo(BackupFile()).exists() || QFileInfo(BackupFile()).isSymLink());
    } else {
        EXPECT_EQ(ReadAll(BackupFile()), backupBefore);
        EXPECT_EQ(QFileInfo::exists(BackupFile()), row.backup != Backup::Missing);
    }
    if (keptAside && IsLink(row.backup)) {
        // The link itself, never what it leads to; and it leads where it led,
        // never to the new backup that took its name: a link to itself
        // stays one, and opens nothing.
        EXPECT_TRUE(QFileInfo(KeptBackup()).isSymLink());
        EXPECT_EQ(QFileInfo(KeptBackup()).symLinkTarget(),
                  row.backup == Backup::LinkToItself ? KeptBackup() : linkTarget);
        if (row.backup == Backup::LinkToItself) {
            const int fd = ::open(QFile::encodeName(KeptBackup()).constData(), O_RDONLY);
            EXPECT_EQ(fd, -1) << "the kept link opens "
                              << QFileInfo(KeptBackup()).canonicalFilePath().toStdString();
            EXPECT_EQ(errno, ELOOP);
            if (fd >= 0) ::close(fd);
        }
    } else if (keptAside) {
        EXPECT_TRUE(FileOps::IsFile(KeptBackup()));
        EXPECT_EQ(ReadAll(KeptBackup()), backupBefore);
    } else {
        EXPECT_FALSE(QFileInfo(KeptBackup()).exists() || QFileInfo(KeptBackup()).isSymLink());
    }
    if (row.backup == Backup::OtherOwner) {
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(KeptBackup()).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
    }
    if (row.backup == Backup::LinkToFolder) {
        EXPECT_EQ(ReadAll(Elsewhere() + QStringLiteral("/note.txt")), "the office's own folder");
        EXPECT_EQ(QDir(Elsewhere()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("note.txt")});
    }
    // Checks of a file in WAL mode leave no log beside it to meet the file
    // that takes its name.
    for (const QString& side : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (row.backup == Backup::WalMode)
            EXPECT_FALSE(QFileInfo::exists(BackupFile() + side)) << side.toStdString();
    if (IsDamage(row.live)) {
        EXPECT_EQ(ReadAll(row.live == Live::Folder ? Kept() + "/note.txt" : Kept()), liveBefore);
    } else if (!IsSound(row.live)) {
        EXPECT_EQ(ReadAll(Live()), liveBefore);
        EXPECT_FALSE(QFileInfo::exists(Kept()));
    }
    if (row.live == Live::EmptyJournal) EXPECT_EQ(ReadAll(journal), QByteArray());
    // A log left over holds nothing and stays as SQLite leaves it.
    if (row.live == Live::EmptyWal || row.live == Live::DamagedLiveWithEmptyWal) {
        EXPECT_TRUE(QFileInfo(wal).isFile());
        EXPECT_EQ(QFileInfo(wal).size(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("Compacted_Velmora.mdb"))));
    EXPECT_FALSE(database.IsOpen());
}

std::vector<Row> AllRows() {
    std::vector<Row> rows;
    for (Live l :
         {Live::Sound, Live::Busy, Live::PagesOverwritten, Live::Truncated, Live::Text,
          Live::EmptyJournal, Live::Folder, Live::Unreadable, Live::EmptyWal, Live::HeldInWalMode,
          Live::DamagedLiveWithEmptyWal, Live::DamagedLiveHeldInWalMode})
        for (Backup b : {Backup::Intact, Backup::Damaged, Backup::Empty, Backup::Missing})
            rows.push_back({l, b});
    // The backups that the swap and a start on the shipped settings meet.
    for (Live l : {Live::Sound, Live::PagesOverwritten})
        for (Backup b :
             {Backup::OtherOwner, Backup::LinkRefused, Backup::KeptByNoMeans, Backup::LinkToFolder,
              Backup::LinkToItself, Backup::Denied, Backup::Locked, Backup::WalMode})
            rows.push_back({l, b});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsUpkeepTable, ::testing::ValuesIn(AllRows()),
                         [](const auto& info) {
                             return std::string(Name(info.param.live)) + Name(info.param.backup);
                         });

// The live file as the first start finds it, beside a damaged backup that
// still holds the office's settings in its undamaged pages.
enum class FirstLive { Missing, Text, Damaged, Empty, Folder };
const char* Name(FirstLive l) {
    switch (l) {
    case FirstLive::Missing:
        return "MissingLive";
    case FirstLive::Text:
        return "TextLive";
    case FirstLive::Damaged:
        return "DamagedLive";
    case FirstLive::Empty:
        return "EmptyLive";
    case FirstLive::Folder:
        break;
    }
    return "FolderForLive";
}

void PrintTo(FirstLive l, std::ostream* os) {
    *os << Name(l);
}

class DamagedBackupTable : public ::testing::TestWithParam<FirstLive> {
  protected:
    QString File(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
    QString Live() const { return File(QStringLiteral("Velmora.mdb")); }
    QString BackupFile() const { return File(QStringLiteral("Backup_Velmora.mdb")); }
    QString KeptBackup() const { return File(DatabaseUpkeep::KeptDamagedBackupName(clock_.Now())); }
    // One start of the program, up to its splash's load.
    InitSplashWindow::LoadResult Start(test::ScriptedDialogs& dialogs) {
        test::RecordingShell shell;
        RunState state;
        SettingsDatabase database;
        InitSplashWindow splash(folder_, state, database, clock_, dialogs, shell);
        return splash.Load();
    }

    test::TempDrive drive_;
    QString folder_ = drive_.ProgramFolder();
    FakeClock clock_;
};

TEST_P(DamagedBackupTable, IsNeverOverwrittenAtTheStartsThatFollow) {
    QDir().mkpath(File(QStringLiteral("Shipped")));
    ASSERT_TRUE(QFile::copy(kShipped, File(QStringLiteral("Shipped/Velmora.mdb"))));
    ASSERT_TRUE(QFile::copy(kShipped, BackupFile()));
    QFile(BackupFile()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    SetOem(BackupFile(), QStringLiteral("OFFICE"));
    OverwriteMiddlePages(BackupFile());
    const QByteArray backupBefore = ReadAll(BackupFile());
    switch (GetParam()) {
    case FirstLive::Missing:
        break;
    case FirstLive::Text:
        test::WriteOldFile(Live(), "Settings moved to the new server, ask Dana.\r\n");
        break;
    case FirstLive::Damaged:
        ASSERT_TRUE(QFile::copy(BackupFile(), Live()));
        break;
    case FirstLive::Empty:
        test::WriteOldFile(Live(), QByteArray());
        break;
    case FirstLive::Folder:
        QDir().mkpath(Live());
        break;
    }

    // The first start takes the shipped settings and keeps the backup aside,
    // saying both in its one box.
    test::ScriptedDialogs first;
    ASSERT_EQ(Start(first), InitSplashWindow::LoadResult::Show);
    const QString kept = KeptBackup();
    ASSERT_EQ(first.shown().size(), 1);
    EXPECT_EQ(first.shown()[0].title, QStringLiteral("Velmora - Settings Replaced"));
    EXPECT_TRUE(first.shown()[0].text.contains(QStringLiteral("The backup \"%1\" is damaged.")
                                                   .arg(QDir::toNativeSeparators(BackupFile()))))
        << first.shown()[0].text.toStdString();
    EXPECT_TRUE(first.shown()[0].text.endsWith(
        QStringLiteral("The backup was kept as \"%1\".").arg(QDir::toNativeSeparators(kept))))
        << first.shown()[0].text.toStdString();
    EXPECT_EQ(ReadAll(kept), backupBefore);
    EXPECT_FALSE(QFileInfo::exists(BackupFile()));

    // Said once: the next start makes a new backup of the settings in use
    // without a word, and so does the one after it.
    for (int start = 2; start <= 3; ++start) {
        clock_.Advance(24 * 3600 * 1000);
        test::ScriptedDialogs later;
        ASSERT_EQ(Start(later), InitSplashWindow::LoadResult::Show);
        EXPECT_TRUE(later.shown().isEmpty())
            << "start " << start << ": " << later.shown()[0].text.toStdString();
        EXPECT_TRUE(DatabaseUpkeep::IsIntact(BackupFile()));
        EXPECT_EQ(ReadAll(kept), backupBefore);
        EXPECT_EQ(QDir(folder_).entryList({QStringLiteral("Damaged_Backup_*")}),
                  QStringList{QFileInfo(kept).fileName()});
    }
}

INSTANTIATE_TEST_SUITE_P(FirstLives, DamagedBackupTable,
                         ::testing::Values(FirstLive::Missing, FirstLive::Text, FirstLive::Damaged,
                                           FirstLive::Empty, FirstLive::Folder),
                         [](const auto& info) { return std::string(Name(info.param)); });

} // namespace
} // namespace velmora
