// The sort of a source folder on a share whose change time cannot be trusted
// (one reporting the moment of asking, the modification time or nothing; and
// sshfs and SMB through smbnetfs, run for real): a finished recording is
// taken whole within the sort's own pass, by a second look one wait after its
// first; one another machine is still writing is never taken, and is taken
// whole once it stopped.
#include "routing_fixture.h"

#include "platform/core/file_in_use.h"
#include "platform/core/file_system_clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

#include "support/real_share.h"
#include "testfs/test_fs_mount.h"

using namespace velmora;
using namespace velmora::test;

namespace {

using Mode = TestFsMount::ChangeTimes;

// A shared folder as the workstation sees it and as its server keeps it.
struct Share {
    QString path;
    QString backing;
    std::shared_ptr<void> keep;
};

struct ShareRow {
    const char* name;
    std::function<Share(const QString& work, QString& reason)> mount;
};

Share TestFs(Mode mode, const QString& work, QString& reason) {
    auto fs = std::make_shared<TestFsMount>(work);
    if (!fs->mounted() || !fs->setChangeTimes(mode)) {
        reason = fs->reason();
        return {};
    }
    return {fs->mountPoint(), fs->backing(), fs};
}

Share Real(RealShare::Kind kind, const QString& work, QString& reason) {
    auto share = std::make_shared<RealShare>(kind, work);
    if (!share->mounted()) {
        reason = share->reason();
        return {};
    }
    return {share->path(), share->backing(), share};
}

void PrintTo(const ShareRow& row, std::ostream* os) {
    *os << row.name;
}

const ShareRow kShares[] = {
    {"time of asking", [](const QString& w, QString& r) { return TestFs(Mode::Now, w, r); }},
    {"modification time",
     [](const QString& w, QString& r) { return TestFs(Mode::ModificationTime, w, r); }},
    {"none", [](const QString& w, QString& r) { return TestFs(Mode::Zero, w, r); }},
    {"sshfs", [](const QString& w, QString& r) { return Real(RealShare::Kind::Sshfs, w, r); }},
    {"smbnetfs", [](const QString& w, QString& r) { return Real(RealShare::Kind::Smb, w, r); }},
};

// A burst of another machine's writer, straight into the server's folder.
void Burst(const QString& path, const QByteArray& data) {
    QFile file(path);
    if (file.open(QIODevice::Append)) file.write(data);
}

class SortOnShares : public RoutingTest, public ::testing::WithParamInterface<ShareRow> {
  protected:
    void SetUp() override {
        RoutingTest::SetUp();
        ForgetFileSystemClocks();
        QString reason;
        share = GetParam().mount(drive.Path("share"), reason);
        ASSERT_FALSE(share.path.isEmpty()) << reason.toStdString();
        run.ActiveSourceFolder = share.path + QLatin1Char('/');
    }
    Share share;
};

TEST_P(SortOnShares, AFinishedRecordingIsTakenWholeInTheSortsOwnPass) {
    const QByteArray bytes = Pattern(200000);
    WriteOldFile(share.backing + "/rec.dss", bytes);
    Routing().SortInQueueFiles();
    EXPECT_EQ(ReadAll(run.DssQueueFolder + "rec.dss"), bytes);
    EXPECT_FALSE(Exists(share.backing + "/rec.dss"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_P(SortOnShares, ARecordingBeingWrittenIsTakenOnlyOnceFinishedAndWhole) {
    const QString served = share.backing + "/rec.dss";
    const QString queued = run.DssQueueFolder + "rec.dss";
    std::atomic<bool> writing{true};
    // All the writer wrote: the file is whole only with every burst in it.
    QByteArray whole = Pattern(4000);
    Burst(served, whole);
    std::thread writer([&] {
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < 3 * kStillWritingMs) {
            QThread::msleep(300);
            Burst(served, Pattern(4000));
            whole += Pattern(4000);
        }
        writing = false;
    });
    // A sort that took it mid-write leaves the later bursts out of what it
    // took (they make the served file anew): the end tells.
    while (writing)
        Routing().SortInQueueFiles();
    writer.join();
    // Every later refresh sorts: one of them takes it.
    QElapsedTimer after;
    after.start();
    while (!Exists(queued) && after.elapsed() < 30000)
        Routing().SortInQueueFiles();
    ASSERT_TRUE(Exists(queued));
    EXPECT_EQ(ReadAll(queued), whole);
    EXPECT_FALSE(Exists(served));
}

// The FTP queue on such a share: finished downloads are routed in the
// pass, the second of them without the "locked" box its first look alone
// would have given.
TEST_P(SortOnShares, FinishedDownloadsInTheQueueAreRoutedInThePass) {
    run.ActiveSourceFolder = drive.Path("source/");
    QDir().mkpath(run.ActiveSourceFolder);
    run.FtpQueueFolder = share.path + QLatin1Char('/');
    const QStringList names = {"0001 0 Author 4711 3 7 2026 9 5 7 12 0 3 R 0 0_.wav",
                               "0002 0 Author 4711 3 7 2026 9 5 7 12 0 3 R 0 0_.wav"};
    for (const QString& name : names)
        WriteOldFile(share.backing + "/" + name, Pattern(5000));
    Routing().RouteFtpQueueFiles();
    for (const QString& name : names) {
        EXPECT_EQ(ReadAll(run.ActiveSourceFolder + name), Pattern(5000)) << name.toStdString();
        EXPECT_FALSE(Exists(share.backing + "/" + name)) << name.toStdString();
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// Documents downloaded into a queue on such a share: a finished one goes to
// its documents folder within the pass, by its second look; one another
// machine writes to during the wait stays in the queue, and goes whole once
// it stopped changing.
TEST_P(SortOnShares, ADownloadedDocumentStillChangingIsNotMovedAsFinished) {
    run.FtpQueueFolder = share.path + QLatin1Char('/');
    const QString documents = P("Files/Documents/") + view.folderName + QLatin1Char('/');
    WriteOldFile(share.backing + "/done.doc", Pattern(3000));
    WriteOldFile(share.backing + "/changing.doc", Pattern(2000));
    QByteArray whole = Pattern(2000);
    // The pass's first turn of the interface is its wait for the second
    // looks: the other machine writes on then.
    int bursts = 0;
    QTimer::singleShot(0, [&] {
        ++bursts;
        Burst(share.backing + "/changing.doc", Pattern(1000));
        whole += Pattern(1000);
    });
    Routing().MoveFtpQueueDocuments();
    ASSERT_EQ(bursts, 1) << "the pass did not wait";
    EXPECT_EQ(ReadAll(documents + "done.doc"), Pattern(3000));
    EXPECT_FALSE(Exists(share.backing + "/done.doc"));
    EXPECT_FALSE(Exists(documents + "changing.doc"));
    EXPECT_EQ(ReadAll(share.backing + "/changing.doc"), whole);

    Routing().MoveFtpQueueDocuments();
    EXPECT_EQ(ReadAll(documents + "changing.doc"), whole);
    EXPECT_FALSE(Exists(share.backing + "/changing.doc"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Shares, SortOnShares, ::testing::ValuesIn(kShares), [](const auto& info) {
    QString name = QString::fromLatin1(info.param.name);
    return name.replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
});

} // namespace
