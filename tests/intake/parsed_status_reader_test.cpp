#include "intake/parsed_status_reader.h"

#include "intake/intake_feedback.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "settings/run_state.h"

#include <QDir>
#include <gtest/gtest.h>

#include "temp_drive.h"

using namespace velmora;
using velmora::test::Exists;
using velmora::test::TempDrive;
using velmora::test::WriteOldFile;

namespace {

// Each turn of the event loop moves the clock on, so the sweep's closing
// pause ends at once.
class QuietFeedback : public IntakeFeedback {
  public:
    explicit QuietFeedback(FakeClock& clock) : clock_(clock) {}
    void SetLight(const QString&, LightColor) override {}
    void SetLabel(const QString&, const QString&) override {}
    void ProcessEvents() override { clock_.Advance(500); }

  private:
    FakeClock& clock_;
};

TEST(ParsedStatusReaderTest, TheParsedStatusDecidesWhatIsRelocated) {
    TempDrive drive;
    const QString source = drive.Path("Source1/");
    const QString done =
        QStringLiteral("0001 0 Author 4711 3 7 2026 9 5 7 12 0 3 R Completed 0_.wav");
    const QString open = QStringLiteral("0002 0 Author 4711 3 7 2026 9 5 7 12 0 3 R 0 0_.wav");
    WriteOldFile(source + done);
    WriteOldFile(source + open);
    RunState state;
    FakeClock clock;
    QuietFeedback feedback(clock);

    SourceHousekeeping(state, feedback, clock, ParsedStatusReader(state, clock))
        .RelocateCompletedFiles(source);

    EXPECT_TRUE(Exists(source + "Completed/" + done));
    EXPECT_TRUE(Exists(source + open));
    EXPECT_FALSE(Exists(source + done));
    // The reader went through the parse, which left the last name's fields.
    EXPECT_EQ(state.DemographicFields.FileNumber, "0002");
}

} // namespace
