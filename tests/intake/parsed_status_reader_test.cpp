#include "intake/parsed_status_reader.h"

#include "intake/intake_feedback.h"
#include "platform/core/file_ops.h"
#include "settings/run_state.h"
#include "support/fake_clock.h"

#include <QDir>
#include <gtest/gtest.h>

#include "dictation_names.h"
#include "support/temp_drive.h"

using namespace velmora;
using velmora::test::DictationName;
using velmora::test::Exists;
using velmora::test::SweepFeedback;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

TEST(ParsedStatusReaderTest, TheParsedStatusDecidesWhatIsRelocated) {
    TempDrive drive;
    const QString source = drive.Path("Source1/");
    const QString done = DictationName(1, "Completed");
    const QString open = DictationName(2, "0");
    WriteOldFile(source + done);
    WriteOldFile(source + open);
    RunState state;
    FakeClock clock;
    SweepFeedback feedback(clock);

    SourceHousekeeping(state, feedback, clock, ParsedStatusReader(state, clock))
        .RelocateCompletedFiles(source);

    EXPECT_TRUE(Exists(source + "Completed/" + done));
    EXPECT_TRUE(Exists(source + open));
    EXPECT_FALSE(Exists(source + done));
    // The reader went through the parse, which left the last name's fields.
    EXPECT_EQ(state.DemographicFields.FileNumber, "0002");
}

// Every name is parsed at the time the sweep reaches it: the names the
// fallback gives carry the date of their own parse, also across midnight.
TEST(ParsedStatusReaderTest, EachNameIsParsedAtItsOwnTime) {
    TempDrive drive;
    const QString source = drive.Path("Source1/");
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        WriteOldFile(source + name);
    RunState state;
    state.ActiveSourceFolder = source;
    // Each turn between names moves the clock on by half a second.
    FakeClock clock(QDateTime(QDate(2026, 1, 15), QTime(23, 59, 59)));
    SweepFeedback feedback(clock);

    SourceHousekeeping(state, feedback, clock, ParsedStatusReader(state, clock))
        .RelocateCompletedFiles(source);

    QStringList dates;
    for (const QString& name : FileOps::ListFiles(source)) {
        const QStringList fields = name.split(' ');
        ASSERT_GE(fields.size(), 7) << name.toStdString();
        dates << fields.mid(4, 3).join('/');
    }
    EXPECT_EQ(dates, (QStringList{"1/15/2026", "1/15/2026", "1/16/2026"}));
}

} // namespace
