// The table of the files other processes hold open for writing, as the
// in-use test asks it where no lease answers: asked on the interface thread
// or on a list build's own thread, it never makes a whole reading of the
// processes on the interface thread.
#include "platform/core/open_writers.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

#include <linux/capability.h>
#include <unistd.h>

#include "platform/core/file_in_use.h"
#include "support/dropped_capabilities.h"
#include "support/fault_injection.h"
#include "support/temp_drive.h"

namespace velmora::test {
namespace {

const QString kStandard = QStringLiteral("Standard");

bool OnInterfaceThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Files of another user, whose questions no lease answers once CAP_LEASE is
// dropped (by the thread that drops it, and the threads it starts after).
class NoLeaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root";
        for (int i = 0; i < 3; ++i) {
            files << drive.Path(QStringLiteral("rec%1.wav").arg(i));
            WriteOldFile(files.last());
            ASSERT_EQ(::chown(QFile::encodeName(files.last()).constData(), 65534, 65534), 0);
        }
    }

    TempDrive drive;
    QStringList files;
};

// A reading of the processes' open files walks /proc: on a busy machine a
// whole one takes 100 ms and more. A question of the interface thread that
// finds no reading waits for one made on another thread, the interface
// running meanwhile.
TEST_F(NoLeaseTest, AWholeReadingIsNeverMadeOnTheInterfaceThread) {
    std::atomic<int> onInterface{0}, elsewhere{0};
    ScopedListingFault probe([&](const QString& folder, ListingStep step) {
        if (step == ListingStep::Open && folder == QLatin1String("/proc"))
            ++(OnInterfaceThread() ? onInterface : elsewhere);
        return 0;
    });
    DroppedCapabilities noLease({CAP_LEASE});
    ASSERT_TRUE(noLease.Dropped());
    // One process, one table: the first question finds no reading.
    if (OpenWritersCounted().tableReads != 0)
        GTEST_SKIP() << "the table was read before: the test needs a process of its own";
    EXPECT_FALSE(IsFileInUse(files[0], kStandard));
    EXPECT_EQ(OpenWritersCounted().tableReads, 1);
    EXPECT_EQ(onInterface, 0);
    EXPECT_EQ(elsewhere, 1);
    for (const QString& file : files)
        EXPECT_FALSE(IsFileInUse(file, kStandard));
}

} // namespace
} // namespace velmora::test
