/*
 * Times two ways through one folder, both in elapsed seconds: a plain pass of system calls and a
 * refresh of the real list widget. A Window is made once for a folder and refreshed repeatedly, so
 * whatever its parts keep from one build is there for the next. The callers gather the times per
 * repetition and reduce them to medians, with the load noted beside them.
 */
#pragma once
// The Available list built into its window beside a bare scan of the same
// folder, as the share benchmarks measure it: the build with its own walk
// and relocation, the scan listing the folder and giving each file a status,
// an open and a close.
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
#include "platform/core/folder_work.h"
#include "settings/run_state.h"
#include "settings/settings_database.h"
#include "settings/work_filter_criteria.h"
#include "shell/caption_label.h"
#include "shell/status_panel_bar.h"
#include "worklists/available_work_list_build.h"
#include "worklists/ui/available_work_list.h"

#include "bench/support/bench_support.h"
#include "dictation_folder.h"

namespace velmora {
namespace {

// "300,2000" gives 300 and 2000, and "-1" stays negative. A part that is no number gives 0, as
// does an empty text.
QList<long> Numbers(const char* text) {
    QList<long> out;
    for (const QString& part : QString::fromLatin1(text).split(QLatin1Char(',')))
        out << part.toLong();
    return out;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value: 1, 2, 3, 10 gives 3.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The first field is the one-minute average. If the file cannot be opened the text is empty.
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
    // Gives the sum a use, so that it is not dropped as unused; sizes never add up to less than 0,
    // so nothing is printed.
    if (bytes < 0) std::puts("");
    return double(t.nsecsElapsed()) / 1e9;
}

// The list object is handed references and pointers to the members above it, so it is declared
// last and destroyed first. The relocation step captures this, so a Window must stay where it was
// made, and the database must outlive it.
struct Window {
    Window(const QString& folder, SettingsDatabase& database) {
        state.ActiveSourceFolder = folder;
        list.setColumnCount(AvailableColumnCount);
        AvailableListHooks hooks;
        hooks.steps.pause = [](double) {};
        hooks.steps.relocateCompletedFiles = [this](const QString& source, FolderListing& listing,
                                                    const FolderWork& work) {
            SourceHousekeeping(state, feedback, relocationClock,
                               ParsedStatusReader(state, relocationClock))
                .RelocateCompletedFiles(source, &listing, &work);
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
    // Read before the check, so that counting and printing stay out of the figure. A wrong count
    // is only printed; the time is still returned.
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (end != AvailableBuildEnd::Normal || w.list.topLevelItemCount() != expected)
        std::printf("  ! the build listed %d of %d (end %d)\n", w.list.topLevelItemCount(),
                    expected, int(end));
    return s;
}

} // namespace
} // namespace velmora
