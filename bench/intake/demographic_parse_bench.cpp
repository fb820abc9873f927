/*
 * Times ParseDemographicName one name per pass over 64 generated names. Both benchmarks build
 * their list before the timed loop in Run, which goes round it until the library stops. One first
 * checks that its whole list parses; the other mixes in foreign names and checks no outcome.
 */
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

#include "intake/demographic_name.h"

using velmora::ParseDemographicName;
using velmora::ParseOutcome;

namespace {

const QDateTime kNow(QDate(2026, 3, 8), QTime(14, 2, 41));

// Names as a source folder holds them: new dictations, saved and completed
// ones, and now and then a file that has not been renamed yet.
QStringList Conforming() {
    QStringList names;
    for (int i = 0; i < 64; ++i) {
        // Month comes before day, as Run's MMDDYY order expects, and the day stays within 1 to 28,
        // so the date exists in any month.
        const QString head =
            QStringLiteral("%1 0 Author-%2 %3 %4 %5 2026 %6 %7 %8 %9 0 %10 REF-%11")
                .arg(10000 + i * 37)
                .arg(i % 9)
                .arg(4711 + i)
                .arg(1 + i % 12)
                .arg(1 + i % 28)
                .arg(i % 24)
                .arg(i % 60)
                .arg((i * 7) % 60)
                .arg(1 + i % 40)
                .arg(i % 10)
                .arg(i);
        // Even i gives the short form, odd i the long one: 3 ends in "3000 0_Typist3 989 4 4 2026
        // 3 3 33.wav", while 5 has "Completed" in place of the number.
        if (i % 2 == 0)
            names << head + QStringLiteral(" 0 %1_.wav").arg(i % 3 ? "0" : "P");
        else
            names << head +
                         QStringLiteral(" %1 0_Typist%2 989 %3 %4 2026 %5 %6 %7.wav")
                             .arg(i % 5 ? QString::number(i * 1000) : QStringLiteral("Completed"))
                             .arg(i % 4)
                             .arg(1 + i % 12)
                             .arg(1 + i % 28)
                             .arg(i % 24)
                             .arg(i % 60)
                             .arg((i * 11) % 60);
    }
    return names;
}

QStringList Mixed() {
    QStringList names = Conforming();
    const QStringList foreign{"Dictation_Author7_001.wav", "my talk.mp3", "Memo 0042.dss",
                              "Rec_20260307_1015.ds2", "interview part two.wav"};
    // Replaces indexes 0, 8 to 56, all of the short form; at 40 the five foreign names start over.
    for (int i = 0; i < names.size(); i += 8)
        names[i] = foreign[(i / 8) % foreign.size()];
    return names;
}

void Run(benchmark::State& state, const QStringList& names) {
    const QString order = QStringLiteral("MMDDYY");
    const QString typist = QStringLiteral("Typist1");
    qsizetype i = 0;
    for (auto _ : state) {
        auto parse = ParseDemographicName(names[i], order, typist, kNow);
        benchmark::DoNotOptimize(parse);
        // The list must not be empty: names[i] is read before this wrap.
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ParseConforming(benchmark::State& state) {
    const QStringList names = Conforming();
    for (const QString& n : names) {
        // A failure here is set before Run's loop, which then makes no pass.
        if (ParseDemographicName(n, "MMDDYY", "T", kNow).Outcome != ParseOutcome::Ok)
            state.SkipWithError(qPrintable("does not parse: " + n));
    }
    Run(state, names);
}
BENCHMARK(BM_ParseConforming);

// One in eight names does not conform; only the parse is timed (the rename
// of such a file happens once per file).
void BM_ParseMixed(benchmark::State& state) {
    Run(state, Mixed());
}
BENCHMARK(BM_ParseMixed);

} // namespace

BENCHMARK_MAIN();
