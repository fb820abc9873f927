// The Available list into its window on the shares offices mount (sshfs,
// bindfs and SMB through smbnetfs, run for real on this machine) beside a
// plain folder, each beside a bare scan of the same folder: a start's first
// build (every clock and look forgotten: where a share's change time cannot
// be trusted, each file is settled by its second look after one wait) and a
// later refresh (the looks kept). Each line gives the medians and the
// machine's load.
//
//   bench_real_share [files,...] [reps]   (defaults: 300,1000  3)
#include <QApplication>
#include <QDir>
#include <QFile>

#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

#include "support/real_share.h"

#include "window_build.h"

int main(int argc, char** argv) {
    using namespace velmora;
    using test::RealShare;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QList<long> counts = Numbers(argc > 1 ? argv[1] : "300,1000");
    const int reps = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir settingsDir;
    const QString live = settingsDir.path() + QStringLiteral("/Velmora.mdb");
    QFile::copy(QStringLiteral(VELMORA_BINARY_DIR "/assets/Shipped/Velmora.mdb"), live);
    SettingsDatabase database;
    database.Open(live);
    const QByteArray wav = SmallWav();
    const std::vector<const char*> kinds = {"plain", "sshfs", "bindfs", "smbnetfs"};
    for (const long count : counts) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            QTemporaryDir work;
            std::unique_ptr<RealShare> share;
            QString served = work.path() + QStringLiteral("/plain");
            QString seen = served;
            if (k > 0) {
                share = std::make_unique<RealShare>(RealShare::kAll[k - 1], work.path());
                if (!share->mounted()) {
                    std::printf("%-9s no mount: %s\n", kinds[k], qPrintable(share->reason()));
                    continue;
                }
                served = share->backing();
                seen = share->path();
            }
            served += QStringLiteral("/InQueue/");
            seen += QStringLiteral("/InQueue/");
            QDir().mkpath(served + QStringLiteral("AuxFileData"));
            const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
            for (int i = 0; i < count; ++i) {
                const QString name = DictationName(i);
                WriteFile(served + name, wav);
                WriteFile(AuxLengthFile::PathOf(served, name), AuxLengthFile::Format(100));
                QFile f(served + name);
                if (f.open(QIODevice::ReadWrite))
                    f.setFileTime(past, QFileDevice::FileModificationTime);
            }
            // The change times of the files dated back settle.
            bench::AwaitSettled();
            Window window(seen, database);
            std::vector<double> bare, first, later;
            QStringList loads;
            for (int r = 0; r < reps; ++r) {
                loads << Load();
                bare.push_back(BareScan(seen));
                ForgetFileSystemClocks();
                first.push_back(IntoWindow(window, int(count)));
                later.push_back(IntoWindow(window, int(count)));
            }
            std::printf("%-9s %6ld files  bare %7.3f s  first build %7.3f s  later %7.3f s  "
                        "(reps %d, load %s)\n",
                        kinds[k], count, Median(bare), Median(first), Median(later), reps,
                        qPrintable(loads.join(QLatin1Char('/'))));
            std::fflush(stdout);
        }
    }
    return 0;
}
