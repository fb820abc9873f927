// The Available list into its window over a share whose every call costs a
// fixed delay (the velmora_testfs passthrough), beside a bare scan of the
// same folder through the same mount: the listing, and a status, an open and
// a close of each file. The pairs run interleaved; each line gives the
// medians and the machine's load beside them.
//
//   bench_slow_share [delay_us,...] [files,...] [reps] [serial]
//   (defaults: 300,2000  300,1000,10000  5; a delay of -1: the local disk)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "intake/aux_length_file.h"
#include "intake/intake_feedback.h"
#include "intake/parsed_status_reader.h"
#include "intake/source_housekeeping.h"
#include "platform/core/clock.h"
#include "platform/core/dialogs.h"
#include "platform/core/file_ops.h"
#include "platform/core/file_system_clock.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "settings/work_filter_criteria.h"
#include "shell/caption_label.h"
#include "shell/status_panel_bar.h"
#include "worklists/available_work_list_build.h"
#include "worklists/ui/available_work_list.h"

#include "testfs/test_fs_mount.h"

#include "bench/support/bench_support.h"
#include "dictation_folder.h"

namespace velmora {
namespace {

QList<long> Numbers(const char* text) {
    QList<long> out;
    for (const QString& part : QString::fromLatin1(text).split(QLatin1Char(',')))
        out << part.toLong();
    return out;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString Load() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0);
}

// The bare scan: what any program that looks at every file must pay.
double BareScan(const QString& folder) {
    QElapsedTimer t;
    t.start();
    qint64 bytes = 0;
    for (const QString& name : FileOps::ListFiles(folder, QStringLiteral("*.*"))) {
        const QByteArray path = QFile::encodeName(folder + name);
        struct stat st;
        if (::stat(path.constData(), &st) == 0) bytes += st.st_size;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    if (bytes < 0) std::puts("");
    return double(t.nsecsElapsed()) / 1e9;
}

struct Window {
    Window(const QString& folder, SettingsDatabase& database) {
        state.ActiveSourceFolder = folder;
        list.setColumnCount(AvailableColumnCount);
        AvailableListHooks hooks;
        hooks.steps.pause = [](double) {};
        hooks.steps.relocateCompletedFiles = [this](const QString& source, FolderListing& listing) {
            SourceHousekeeping(state, feedback, relocationClock,
                               ParsedStatusReader(state, relocationClock))
                .RelocateCompletedFiles(source, &listing);
        };
        available = std::make_unique<AvailableWorkList>(
            state, filter, database, dialogs, feedback, clock,
            AvailableListControls{&list, &heading, &length, &position, &statusBar}, hooks);
    }
    RunState state;
    WorkFilterCriteria filter;
    SilentDialogs dialogs;
    NullIntakeFeedback feedback;
    SystemClock clock;
    LeapingClock relocationClock;
    QTreeWidget list;
    QLabel heading, length;
    CaptionLabel position;
    StatusPanelBar statusBar;
    std::unique_ptr<AvailableWorkList> available;
};

double IntoWindow(Window& w, int expected) {
    QElapsedTimer t;
    t.start();
    const AvailableBuildEnd end = w.available->RefreshAvailableWorkList();
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (end != AvailableBuildEnd::Normal || w.list.topLevelItemCount() != expected)
        std::printf("  ! the build listed %d of %d (end %d)\n", w.list.topLevelItemCount(),
                    expected, int(end));
    return s;
}

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QList<long> delays = Numbers(argc > 1 ? argv[1] : "300,2000");
    const QList<long> counts = Numbers(argc > 2 ? argv[2] : "300,1000,10000");
    const int reps = argc > 3 ? std::atoi(argv[3]) : 5;
    const bool serial = argc > 4 && QByteArray(argv[4]) == "serial";
    QTemporaryDir settingsDir;
    const QString live = settingsDir.path() + QStringLiteral("/Velmora.mdb");
    QFile::copy(QStringLiteral(VELMORA_BINARY_DIR "/assets/Shipped/Velmora.mdb"), live);
    SettingsDatabase database;
    database.Open(live);
    const QByteArray wav = SmallWav();
    for (const long count : counts) {
        QTemporaryDir work;
        test::TestFsMount mount(work.path(), serial);
        if (!mount.mounted()) {
            std::printf("no mount: %s\n", qPrintable(mount.reason()));
            return 1;
        }
        const QString backing = mount.backing() + QStringLiteral("/InQueue/");
        QDir().mkpath(backing + QStringLiteral("AuxFileData"));
        const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
        for (int i = 0; i < count; ++i) {
            const QString name = DictationName(i);
            WriteFile(backing + name, wav);
            WriteFile(AuxLengthFile::PathOf(backing, name), AuxLengthFile::Format(100));
            QFile f(backing + name);
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(past, QFileDevice::FileModificationTime);
        }
        // The change times of the files dated back settle.
        bench::AwaitSettled();
        for (const long delay : delays) {
            // A delay below 0: the backing folder itself, on the local disk.
            const QString folder =
                (delay < 0 ? mount.backing() : mount.mountPoint()) + QStringLiteral("/InQueue/");
            mount.setDelayMicroseconds(qMax(0L, delay));
            Window window(folder, database);
            std::vector<double> bare, build;
            QStringList loads;
            for (int r = 0; r < reps; ++r) {
                loads << Load();
                bare.push_back(BareScan(folder));
                build.push_back(IntoWindow(window, int(count)));
            }
            const double b = Median(bare), l = Median(build);
            std::printf("%s delay %5ld us  %6ld files  bare %8.3f s  list %8.3f s  x%5.2f  "
                        "(pairs %d, load %s)\n",
                        serial ? "serial" : "      ", delay, count, b, l, b > 0 ? l / b : 0, reps,
                        qPrintable(loads.join(QLatin1Char('/'))));
            std::fflush(stdout);
        }
    }
    return 0;
}
