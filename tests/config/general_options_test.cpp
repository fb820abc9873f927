// The codes behind the general options and the pedal settings: the Alt
// captions, the menus of the two modes, the report format, the announcement
// mode, retention days, the pedal type and port.
#include <gtest/gtest.h>

#include "config/general_options.h"
#include "config/pedal_settings.h"

namespace velmora {
namespace {

TEST(GeneralOptions, AltCaptionsCarryAnAccessKeyOnlyWhileOn) {
    using C = AltCaptionControl;
    struct Case {
        C control;
        const char* on;
        const char* off;
    };
    // Both results are compared with this table position by position, so the order of the rows is
    // part of what is expected. The two Refresh buttons share a caption and differ just in their
    // control, which is why the control is compared too.
    const Case cases[] = {
        {C::cmdComplete, "&Completed", "Completed"},
        {C::cmdSkip, "S&kip", "Skip"},
        {C::cmdSave, "S&ave", "Save"},
        {C::cmdSpeedHigher, "&+", "+"},
        {C::cmdSpeedLower, "&-", "-"},
        {C::cmdNormalSpeed, "&^", "^"},
        {C::cmdMoveToQueue, "&Move to AVAILABLE", "Move to AVAILABLE"},
        {C::cmdUpdateFileList, "&Refresh", "Refresh"},
        {C::cmdUpdateCompletedList, "&Refresh", "Refresh"},
        {C::bConnect, "C&onnect", "Connect"},
        {C::cmdPlay, "&Play", "Play"},
        {C::cmdStop, "&Stop", "Stop"},
        {C::cmdRewind, "&<", "<"},
        {C::cmdForward, "&>", ">"},
        {C::mnuDocuments, "Docume&nts", "Documents"},
    };
    const QList<AltCaption> on = AltCaptionsFor(true);
    const QList<AltCaption> off = AltCaptionsFor(false);
    // The loop below indexes the table by the size of the result, so a longer list would read past
    // its end. The fatal checks stop the test before that.
    ASSERT_EQ(on.size(), int(std::size(cases)));
    ASSERT_EQ(off.size(), int(std::size(cases)));
    for (int i = 0; i < on.size(); ++i) {
        EXPECT_EQ(on[i], (AltCaption{cases[i].control, QLatin1String(cases[i].on)})) << i;
        EXPECT_EQ(off[i], (AltCaption{cases[i].control, QLatin1String(cases[i].off)})) << i;
    }
}

// Each mode has its own set of hidden menus, and with both modes on a menu is shown if neither
// hides it. Documents-only leaves viewFtp, documents and sendToAvailable; review-only leaves
// viewQueue. The two sets have no menu in common, so the last row is all false.
TEST(GeneralOptions, EachMenuStaysHiddenWhileAnyModeThatHidesItIsOn) {
    struct Case {
        bool documentsOnly;
        bool reviewOnly;
        ModeMenus shown;
    };
    // viewQueue, viewCompleted, viewFtp, importWork, streamWork, documents,
    // sendToAvailable
    const Case cases[] = {
        {false, false, {true, true, true, true, true, true, true}},
        {true, false, {false, false, true, false, false, true, true}},
        {false, true, {true, false, false, false, false, false, false}},
        {true, true, {false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModeMenusFor(c.documentsOnly, c.reviewOnly), c.shown)
            << c.documentsOnly << c.reviewOnly;
}

TEST(GeneralOptions, ReportFormatsAndTheTextsThatNameThem) {
    struct Case {
        ReportFormat format;
        const char* text;
        const char* extension;
    };
    const Case cases[] = {{ReportFormat::Txt, "Notepad.exe", ".txt"},
                          {ReportFormat::Doc, "Word", ".doc"},
                          {ReportFormat::Wpd, "Word Perfect", ".wpd"}};
    // The format is turned into its texts and the text back into the format, so a row fails if
    // either direction loses its match.
    for (const Case& c : cases) {
        EXPECT_EQ(CodesFor(c.format),
                  (ReportFormatCodes{QLatin1String(c.text), QLatin1String(c.extension)}));
        // The way back compares the whole text with letter case. "notepad.exe" and "Word " with
        // its trailing space therefore name no format, and the result is an empty optional, not a
        // default format.
        EXPECT_EQ(ReportFormatFor(QLatin1String(c.text)), c.format) << c.text;
    }
    for (const char* other : {"", "notepad.exe", "WRITE.EXE", "Word "})
        EXPECT_FALSE(ReportFormatFor(QLatin1String(other)).has_value()) << other;
}

// The first argument chooses between the letters and the digits, the second the value within that
// pair: true, false gives P, while false, false gives 0.
TEST(GeneralOptions, AnnouncementModeAndFileInUseTestMode) {
    EXPECT_EQ(AnnouncementModeFor(true, true), "A");
    EXPECT_EQ(AnnouncementModeFor(true, false), "P");
    EXPECT_EQ(AnnouncementModeFor(false, true), "1");
    EXPECT_EQ(AnnouncementModeFor(false, false), "0");
    EXPECT_EQ(FileInUseTestModeFor(true), "Bypass");
    EXPECT_EQ(FileInUseTestModeFor(false), "Standard");
}

TEST(GeneralOptions, RetentionDaysKeepTheLeadingNumberOnly) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // Reading skips a leading space and stops at the first character that is no digit, so " 7"
    // gives 7 and "5 5" gives 5. Text without a leading number, the empty text included, gives 0,
    // so the kept text is a number in each row.
    const Case cases[] = {{"abc", "0"}, {"12x", "12"}, {"", "0"},   {" 7", "7"},
                          {"30", "30"}, {"0", "0"},    {"5 5", "5"}};
    for (const Case& c : cases)
        EXPECT_EQ(RetentionDaysText(QLatin1String(c.typed)), QLatin1String(c.kept)) << c.typed;
}

TEST(PedalSettings, TypeOtherThanUsbIsSerialAndPortIsItsNumber) {
    struct Case {
        const char* stored;
        const char* code;
    };
    // The match is exact: a small u counts as serial just as an empty or unknown code does.
    const Case types[] = {{"U", "U"}, {"S", "S"}, {"", "S"}, {"u", "S"}, {"X", "S"}};
    for (const Case& c : types)
        EXPECT_EQ(PedalTypeCode(QLatin1String(c.stored)), QLatin1String(c.code)) << c.stored;
    // The port is read like the retention days, by its leading number: "2a" gives 2, and text with
    // no number gives port 0.
    const Case ports[] = {{"3", "3"}, {"", "0"}, {"x", "0"}, {"2a", "2"}};
    for (const Case& c : ports)
        EXPECT_EQ(SerialPortText(QLatin1String(c.stored)), QLatin1String(c.code)) << c.stored;
    // Port 0, the result for unreadable text, still gets a complete message with its number in it.
    EXPECT_EQ(SerialPortUnavailableText("0"),
              "Serial port 0 is unavailable for the serial foot pedal.");
}

} // namespace
} // namespace velmora
