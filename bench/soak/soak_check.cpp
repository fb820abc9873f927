/*
 * Judges a finished soak run by what it left on disk. CheckSoak walks the shared folder, tallies
 * each dictation's files as in the source or in Completed, and compares both tallies and the
 * COMPLETED status records with the references the run should have. CountDoubleTakes then merges
 * the workstations' event logs into one timeline, turns it into holds for each dictation and looks
 * for holds of different processes that overlap. Both write into the same SoakFigures, with a line
 * in its notes for the faults they count. The folders and logs must no longer change while this
 * runs.
 */
#include "bench/soak/soak_check.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

#include "bench/soak/soak_log.h"
#include "platform/core/file_in_use.h"

namespace velmora::soak {

namespace {

struct Event {
    qint64 ns = 0;
    qint64 pid = 0;
    QString what;
    QString reference;
    QString name; // the file name, where the line gives one
};

// A log that cannot be opened gives no events, and a line with fewer than three fields is skipped,
// so a missing log lowers the figures without an error.
std::vector<Event> ReadEvents(const QString& path) {
    std::vector<Event> events;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return events;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() < 3) continue;
        Event e;
        e.ns = parts[0].toLongLong();
        e.pid = parts[1].toLongLong();
        e.what = parts[2];
        if (parts.size() > 3) e.reference = parts[3];
        // The name itself contains spaces, so everything from the fifth field on is joined again.
        if (parts.size() > 4) e.name = parts.mid(4).join(QLatin1Char(' '));
        events.push_back(e);
    }
    return events;
}

struct Hold {
    qint64 from = 0;
    qint64 to = 0;
    qint64 pid = 0;
    QString name;      // the file as it was taken
    bool save = false; // the action that ended it was a Save
};

// A job runs from the Play that opened it (logged after the player holds
// the file) to the end of its Complete or Save (logged once the action has
// returned: its renames, its sweep and its list), or to the kill of its
// workstation (logged before the kill). Another workstation's take of the
// same dictation within that span is a dictation taken twice; only a Save's
// dictation may be taken again under the new name the Save gave it, once
// the Save has let go of it.
int CountDoubleTakes(const SoakTraces& traces, SoakFigures& figures) {
    std::vector<Event> all;
    for (const QString& log : traces.workerLogs) {
        const std::vector<Event> events = ReadEvents(log);
        all.insert(all.end(), events.begin(), events.end());
    }
    QHash<qint64, qint64> ends; // pid -> when it was killed or seen to end
    for (const Event& e : ReadEvents(traces.runnerLog))
        if (e.what == QLatin1String("kill") || e.what == QLatin1String("ended") ||
            e.what == QLatin1String("stopped"))
            ends.insert(e.pid, e.ns);
    // Each log is in time order only by itself. The processes of one machine share the monotonic
    // clock, so stamps from different logs can be compared; the stable sort keeps a log's own
    // order where two stamps are equal.
    std::stable_sort(all.begin(), all.end(),
                     [](const Event& a, const Event& b) { return a.ns < b.ns; });
    QHash<QString, std::vector<Hold>> holds;
    struct Open {
        QString reference;
        QString name;
        qint64 since = 0;
        bool save = false;
        bool finishing = false;
    };
    QHash<qint64, Open> open; // pid -> its job
    for (const Event& e : all) {
        if (e.what == QLatin1String("box")) figures.boxes[e.reference]++;
        if (e.what == QLatin1String("start")) ++figures.starts;
        if (e.what == QLatin1String("ready")) ++figures.ready;
        if (e.what == QLatin1String("take")) {
            ++figures.takes;
            // A process has at most one open job here: a new take replaces any entry its pid still
            // had.
            open.insert(e.pid, {e.reference, e.name, e.ns, false, false});
        } else if (e.what.startsWith(QLatin1String("finish-"))) {
            const bool save = e.what == QLatin1String("finish-save");
            (save ? figures.saves : figures.completes)++;
            const auto it = open.find(e.pid);
            if (it != open.end() && it->reference == e.reference) {
                it->save = save;
                it->finishing = true;
            }
        } else if (e.what == QLatin1String("saved") || e.what == QLatin1String("completed")) {
            const auto it = open.find(e.pid);
            if (it == open.end()) continue;
            if (it->finishing)
                holds[it->reference].push_back({it->since, e.ns, e.pid, it->name, it->save});
            open.erase(it);
        }
    }
    // Jobs still open here never logged an end. They last until the runner saw the process go or,
    // without such a line, without limit, so that a later take by another process still falls
    // inside them.
    for (auto it = open.begin(); it != open.end(); ++it)
        holds[it->reference].push_back({it->since,
                                        ends.value(it.key(), std::numeric_limits<qint64>::max()),
                                        it.key(), it->name, it->save});
    int doubled = 0;
    for (auto it = holds.begin(); it != holds.end(); ++it) {
        std::vector<Hold>& spans = it.value();
        std::sort(spans.begin(), spans.end(),
                  [](const Hold& a, const Hold& b) { return a.from < b.from; });
        bool twice = false;
        // The spans are sorted by start, so the inner loop can stop at the first one that begins
        // at or after the end of span i. With holds from 1 s to 5 s and from 3 s to 7 s, 3 < 5
        // makes a pair, and the note gives min(5, 7) - 3 = 2 s as 2000 ms.
        for (size_t i = 0; i < spans.size(); ++i)
            for (size_t j = i + 1; j < spans.size() && spans[j].from < spans[i].to; ++j) {
                if (spans[j].pid == spans[i].pid) continue;
                // Saved and let go of: taken again under its new name.
                if (spans[i].save && spans[j].name != spans[i].name) continue;
                twice = true;
                figures.notes << QStringLiteral("double-taken %1: pid %2 and pid %3, %4 ms")
                                     .arg(it.key())
                                     .arg(spans[i].pid)
                                     .arg(spans[j].pid)
                                     .arg((std::min(spans[i].to, spans[j].to) - spans[j].from) /
                                          1000000.0);
            }
        // A dictation counts once, however many overlapping pairs were noted for it.
        if (twice) ++doubled;
    }
    return doubled;
}

// COMPLETED status records of each dictation, over every workstation.
QHash<QString, int> CompletedRecords(const QStringList& folders) {
    // The spaces on both sides are part of the match, so a longer word that merely contains S and
    // digits is not taken for a reference.
    static const QRegularExpression reference(QStringLiteral(" (S\\d+) "));
    QHash<QString, int> counts;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.contains("\"COMPLETED\"")) continue;
                const QRegularExpressionMatch m = reference.match(QString::fromLatin1(line));
                if (m.hasMatch()) counts[m.captured(1)]++;
            }
        }
    }
    return counts;
}

} // namespace

QString SoakReference(int number) {
    // Pads to at least four digits: 7 gives S0007, 12345 gives S12345. CheckSoak looks its tallies
    // up by this text, so it must equal the field in the file names.
    return QStringLiteral("S%1").arg(number, 4, 10, QLatin1Char('0'));
}

SoakFigures CheckSoak(const SoakTraces& traces) {
    SoakFigures f;
    const QString source = traces.sourceFolder;
    const QString completedFolder = source + QStringLiteral("/Completed");
    QHash<QString, int> inSource, inCompleted;
    // Without the Hidden filter the listing would leave out the dot files that are counted below.
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = info.fileName();
        const QString folder = info.absolutePath();
        // Locks are tested before the skips below, so a dot file or a file in AuxFileData can
        // count as held too.
        if (IsLockedForMove(path)) {
            ++f.held;
            f.notes << QStringLiteral("held: ") + path;
        }
        if (name.startsWith(QLatin1Char('.'))) {
            ++f.leftovers;
            f.notes << QStringLiteral("dot file: ") + path;
            continue;
        }
        if (folder.endsWith(QLatin1String("/AuxFileData"))) continue;
        const QString reference = ReferenceOf(name);
        const bool done = StatusOf(name) == QLatin1String("Completed");
        // The folders are compared as text, so sourceFolder must be an absolute path without a
        // trailing slash; otherwise its files end in the stray branch.
        if (folder == source && !reference.isEmpty()) {
            inSource[reference]++;
            if (done) {
                ++f.leftovers;
                f.notes << QStringLiteral("stamped Completed but not moved: ") + name;
            }
        } else if (folder == completedFolder && !reference.isEmpty()) {
            inCompleted[reference]++;
            if (!done) {
                ++f.leftovers;
                f.notes << QStringLiteral("in Completed without the stamp: ") + name;
            }
        } else {
            ++f.leftovers;
            f.notes << QStringLiteral("stray file: ") + path;
        }
    }
    const QHash<QString, int> records = CompletedRecords(traces.statusFolders);
    for (int n = 1; n <= traces.dictations; ++n) {
        const QString r = SoakReference(n);
        const int here = inSource.value(r), there = inCompleted.value(r);
        if (here + there == 0) {
            ++f.lost;
            f.notes << QStringLiteral("lost: ") + r;
        }
        if (there > 0) ++f.completed;
        if (here > 0 && there == 0) ++f.stillAvailable;
        if (here > 0 && there > 0) {
            ++f.inBothPlaces;
            f.notes << QStringLiteral("in the source and in Completed: ") + r;
        }
        // Two files with one reference in the source folder count here as well, and a dictation
        // that meets several of these conditions still counts once.
        if (there > 1 || here > 1 || records.value(r) > 1) {
            ++f.completedTwice;
            f.notes << QStringLiteral("%1: %2 in the source, %3 in Completed, %4 COMPLETED records")
                           .arg(r)
                           .arg(here)
                           .arg(there)
                           .arg(records.value(r));
        }
    }
    // Besides its return value, the call fills the starts, ready, takes, completes, saves and
    // boxes of f and adds its own notes.
    f.doubleTaken = CountDoubleTakes(traces, f);
    return f;
}

} // namespace velmora::soak
