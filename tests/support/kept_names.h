#pragma once

// The names a move that keeps both files is tried with, and the check of the
// name the arriving file was kept under. Header only: for test programs that
// link the intake library, whose parser it uses.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

#include "intake/demographic_name.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"
#include "support/temp_drive.h"

namespace velmora::test {

struct KeptNameCase {
    const char* what;
    QString name;
};

// A priority dictation reserved for transcriptionist 7, department 12, work
// type 3, its author drawn out so that the whole name has `length`
// characters (0: the plain name).
inline QString ReservedDictationName(const QString& extension, int length = 0) {
    const QString head = QStringLiteral("1234 0 Author-One");
    const QString tail = QStringLiteral(" 4711 3 7 2026 9 5 7 12 7 3 X-1001 0 P_.") + extension;
    if (length == 0) return head + tail;
    return head + QString(length - head.size() - tail.size(), QLatin1Char('x')) + tail;
}

// A dictation name, the same at 254 and 255 characters, and names outside
// the layout, short and at 255 characters.
inline std::vector<KeptNameCase> KeptNameCases(const QString& extension) {
    return {
        {"dictation name", ReservedDictationName(extension)},
        {"dictation name of 254 characters", ReservedDictationName(extension, 254)},
        {"dictation name of 255 characters", ReservedDictationName(extension, 255)},
        {"name outside the layout", QStringLiteral("talk.") + extension},
        {"name outside the layout of 255 characters",
         QString(254 - extension.size(), QLatin1Char('t')) + QLatin1Char('.') + extension},
    };
}

// What the parser makes of a bare name, outside any source folder so that
// nothing is renamed.
inline std::pair<DemographicParseStatus, DemographicFields> ParsedAsKept(const QString& name) {
    RunState state;
    state.ActiveSourceFolder = QStringLiteral("/no-source/");
    state.DateOrder = QStringLiteral("MMDDYY");
    state.TranscriptionistName = QStringLiteral("Typist2");
    const FakeClock clock;
    const DemographicParseStatus status =
        ParseDemographicFileName(state, clock, QStringLiteral("/no-folder/"), name);
    return {status, state.DemographicFields};
}

// The arriving file of `original` stands in `folder` beside the earlier file
// of that name, which it did not touch, with all its bytes, under a name of
// at most 255 bytes that parses to the same fields (a name outside the
// layout stays outside it). Returns the kept name.
inline QString ExpectKeptBeside(const QString& folder, const QString& original,
                                const QByteArray& earlier, const QByteArray& arriving) {
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(names.size(), 2) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ReadAll(folder + QLatin1Char('/') + original), earlier);
    QString kept;
    for (const QString& n : names)
        if (n != original) kept = n;
    if (kept.isEmpty()) {
        ADD_FAILURE() << "no kept copy beside " << original.toStdString();
        return kept;
    }
    SCOPED_TRACE(kept.toStdString());
    EXPECT_EQ(ReadAll(folder + QLatin1Char('/') + kept), arriving);
    EXPECT_LE(QFile::encodeName(kept).size(), 255);
    const auto before = ParsedAsKept(original);
    const auto after = ParsedAsKept(kept);
    EXPECT_EQ(after.first, before.first);
    if (before.first == DemographicParseStatus::Conforming) EXPECT_EQ(after.second, before.second);
    return kept;
}

} // namespace velmora::test
