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
#include <QFile>

#include <clocale>
#include <cstdio>
#include <vector>

#include "testfs/test_fs_mount.h"

#include "window_build.h"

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
