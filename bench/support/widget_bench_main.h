#pragma once

// The main() of the benchmarks that open windows or players.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <clocale>

namespace velmora::bench {

// Runs the benchmarks with an application for windows (offscreen unless a
// platform is named) and the numeric locale mpv needs.
inline int RunWidgetBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace velmora::bench
