// The daily purge of one source over a full call (5,000 old completed
// dictations, each with its length file), and the text of a work report of
// many rows. The purge's final pause is left out.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "intake/aux_length_file.h"
#include "intake/intake_feedback.h"
#include "platform/core/clock.h"
#include "platform/core/file_system_clock.h"
#include "settings/general_settings.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "worklists/old_completed_purge.h"
#include "worklists/work_report.h"

namespace velmora {
namespace {

QString CompletedName(int i) {
    return QStringLiteral("%1 0 Author-%2 12 1 15 2024 9 30 0 1 0 1 R%3 Completed 0_Mary 989 1 16 "
                          "2024 10 0 0.wav")
        .arg(100000 + i)
        .arg(i % 50)
        .arg(i);
}

// Dated back, so that no file counts as still being written.
void WriteOld(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write("x");
    f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
}

class FixedClock : public Clock {
  public:
    QDateTime Now() const override { return QDateTime(QDate(2026, 3, 20), QTime(4, 0, 5)); }
    qint64 MonotonicMs() const override { return 0; }
};

void BM_PurgeFullCall(benchmark::State& state) {
    const int files = int(state.range(0));
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/Source1/");
    QDir().mkpath(source + QStringLiteral("Completed"));
    QDir().mkpath(AuxLengthFile::FolderPath(source));
    RunState run;
    GeneralSettings settings;
    SettingsDatabase database;
    FixedClock clock;
    NullIntakeFeedback feedback;
    QTimer timer;
    OldCompletedPurge purge(run, settings, database, clock, feedback, timer, {});
    purge.PurgeKeepDays = 7;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < files; ++i) {
            WriteOld(source + QStringLiteral("Completed/") + CompletedName(i));
            // Plain writes: the length files' own syncs would still be
            // flushing while the purge is timed.
            WriteOld(AuxLengthFile::PathOf(source, CompletedName(i)));
        }
        // Settled by the change time too, which the dating cannot set.
        QThread::msleep(kStillWritingMs + 50);
        state.ResumeTiming();
        purge.DeleteOldCompletedFiles(source);
    }
    state.SetItemsProcessed(state.iterations() * files);
}

void BM_ReportText(benchmark::State& state) {
    WorkReportContent content;
    content.ProductTitle = QStringLiteral("Velmora");
    content.CreatedOn = QDate(2026, 3, 5);
    for (int i = 0; i < state.range(0); ++i)
        content.Rows << QStringList{"Pri",        "Saved",      "John Smith", "12",
                                    "Cardiology", "Letter",     "R1",         "00:01:01",
                                    "01/15/2024", "09:30:00",   "    0012",   "Mary",
                                    "989",        "01/16/2024", "10:00:00",   CompletedName(i)};
    content.RowCount = int(content.Rows.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(WorkReportText(ReportedList::Completed, content));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_PurgeFullCall)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
