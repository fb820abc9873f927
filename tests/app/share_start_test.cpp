// The whole program started on a source folder on each share offices mount
// (sshfs, bindfs, SMB through smbnetfs, run for real on this machine), its
// dictations finished before the start: the first refresh lists every one,
// with nothing pressed. Where the share's change time cannot be trusted each
// file is settled by a second look within that first build.
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/core/file_system_clock.h"
#include "shell/main_window.h"
#include "support/fault_injection.h"
#include "support/menu_command.h"
#include "support/real_share.h"
#include "support/wav_fixture.h"
#include "velmora_run_fixture.h"

namespace velmora::test {
namespace {

constexpr int kDictations = 40;
// Only keeps a broken start from hanging the test.
constexpr int kRunLimitMs = 180000;

QString Dictation(int number) {
    return QStringLiteral("%1 0 Author 4711 3 7 2026 9 5 7 12 0 3 R 0 0_.wav")
        .arg(number, 4, 10, QLatin1Char('0'));
}

class ShareStartTest : public VelmoraRunTest,
                       public ::testing::WithParamInterface<RealShare::Kind> {
  protected:
    // Runs the program; once its first refresh has ended, the rows then
    // listed, and the exit asked with the window's own Yes.
    int ListedByTheFirstRefresh() {
        int listed = -1;
        bool refreshing = false;
        const int exitCode = Run(
            kRunLimitMs, [&](VelmoraProgram&, frmMain&) { refreshing = true; },
            [&](VelmoraProgram& velmora, frmMain& window) {
                auto* poll = new QTimer(&window);
                QObject::connect(poll, &QTimer::timeout, &window, [&, poll] {
                    if (!refreshing || velmora.Context().runState.ListRefreshInProgress) return;
                    poll->stop();
                    listed = window.listViewInQueue->topLevelItemCount();
                    ChooseMenuCommand(window.mnuExit);
                    window.cmdExitYes->click();
                });
                poll->start(20);
            });
        EXPECT_EQ(exitCode, 0) << "Velmora did not end through its exit";
        return listed;
    }
};

TEST_P(ShareStartTest, TheFirstRefreshListsEveryFinishedDictation) {
    Install();
    if (HasFatalFailure()) return;
    ForgetFileSystemClocks();
    RealShare share(GetParam(), drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    // Recorded before the start, on the server.
    for (int n = 1; n <= kDictations; ++n)
        WriteSineWav(share.backing() + QLatin1Char('/') + Dictation(n), 8000, 500);
    Field(QStringLiteral("!UPDATE GeneralSettings SET InQueuePath = '%1'").arg(share.path()));

    const int listed = ListedByTheFirstRefresh();
    if (HasFatalFailure()) return;
    EXPECT_EQ(listed, kDictations);
}

// Recordings the first refresh renames (a recorder's eW2 and recorder names
// out of the layout) are new files to some shares under their new names
// (sshfs gives them new numbers): each is looked at under its new name and
// listed within that refresh.
TEST_P(ShareStartTest, RecordingsTheFirstRefreshRenamesAreListedInIt) {
    constexpr int kRecorderNamed = 30;
    Install();
    if (HasFatalFailure()) return;
    ForgetFileSystemClocks();
    RealShare share(GetParam(), drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    QString ew2 = Dictation(1);
    ew2.replace(QStringLiteral(".wav"), QStringLiteral(".eW2"));
    WriteSineWav(share.backing() + QLatin1Char('/') + ew2, 8000, 500);
    for (int n = 1; n <= kRecorderNamed; ++n)
        WriteSineWav(share.backing() + QStringLiteral("/REC%1.wav").arg(n, 4, 10, QLatin1Char('0')),
                     8000, 500);
    Field(QStringLiteral("!UPDATE GeneralSettings SET InQueuePath = '%1'").arg(share.path()));

    const int listed = ListedByTheFirstRefresh();
    if (HasFatalFailure()) return;
    EXPECT_EQ(listed, 1 + kRecorderNamed);
    EXPECT_EQ(Files(share.backing()).filter(QStringLiteral(".wav")).size(), 1 + kRecorderNamed);
    // Nothing of the program's own stays in the share once it has ended.
    EXPECT_EQ(QDir(share.backing())
                  .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                  .join(", ")
                  .toStdString(),
              "");
}

// A second source on the share, its completed dictation finished before the
// start: the load leaves its relocation to the first refresh, which moves it
// into that source's Completed folder, after its second look where the
// share's change time cannot be trusted; the dictation still to be typed
// stays where it is.
TEST_P(ShareStartTest, TheFirstRefreshRelocatesWhatTheLoadLeftInAShareSource) {
    Install();
    if (HasFatalFailure()) return;
    ForgetFileSystemClocks();
    RealShare share(GetParam(), drive.Path("share"));
    ASSERT_TRUE(share.mounted()) << share.reason().toStdString();
    const QString waiting = Dictation(1);
    const QString completed =
        QString(Dictation(2)).replace(QStringLiteral(" R 0 0_"), QStringLiteral(" R Completed 0_"));
    for (const QString& name : {waiting, completed}) {
        WriteSineWav(share.backing() + QLatin1Char('/') + name, 8000, 500);
        AwaitSettledNow(share.backing() + QLatin1Char('/') + name);
    }
    Field(QStringLiteral("!UPDATE GeneralSettings SET InQueuePathPool1 = '%1'").arg(share.path()));

    const int exitCode = Run(kRunLimitMs, [](VelmoraProgram&, frmMain& window) {
        ChooseMenuCommand(window.mnuExit);
        window.cmdExitYes->click();
    });
    ASSERT_EQ(exitCode, 0) << "Velmora did not end through its exit";
    EXPECT_EQ(Files(share.backing() + QStringLiteral("/Completed")), QStringList{completed});
    EXPECT_EQ(Files(share.backing()), QStringList{waiting});
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShareStartTest, ::testing::ValuesIn(RealShare::kAll),
                         [](const auto& info) { return std::string(RealShare::Name(info.param)); });

} // namespace
} // namespace velmora::test
