/*
 * Runs the dialogs on two temporary streams and reads both back, checking which stream each box
 * lands on and which answer each set of buttons gets.
 */
#include "bootstrap/common/terminal_dialogs.h"

#include <QTemporaryFile>

#include <cstdio>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QByteArray Written(FILE* f) {
    // The same stream was just written, so it must be flushed and repositioned before C allows
    // reading from it.
    std::fflush(f);
    std::rewind(f);
    QByteArray out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, f))
        out.append(buf, qsizetype(n));
    return out;
}

// Without a display nobody answers: notices are written and pass, questions
// get their cautious answer.
TEST(TerminalDialogs, WritesEveryBoxAndAnswersCautiously) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    TerminalDialogs dialogs(out, err);
    // The "\n\r" in the text must come out as one "\n", as the check on the output below expects.
    dialogs.Tell("Velmora - Upgraded", "Upgraded.\n\rRestarting.");
    dialogs.Tell("Velmora - Upgrade Not Finished", "Kept.", DialogIcon::Warning);
    const struct {
        DialogButtons buttons;
        DialogAnswer answer;
    } cases[] = {{DialogButtons::Ok, DialogAnswer::Ok},
                 {DialogButtons::OkCancel, DialogAnswer::Cancel},
                 {DialogButtons::RetryCancel, DialogAnswer::Cancel},
                 {DialogButtons::YesNo, DialogAnswer::No},
                 {DialogButtons::YesNoCancel, DialogAnswer::No}};
    for (const auto& c : cases)
        EXPECT_EQ(dialogs.Ask("T", "Q", c.buttons, DialogIcon::Question), c.answer);
    EXPECT_EQ(dialogs.Input("T", "Name?", "x", 0), std::nullopt);
    const QByteArray written = Written(out);
    EXPECT_TRUE(written.startsWith("Velmora - Upgraded\nUpgraded.\nRestarting.\n"))
        << written.constData();
    // One match for each of the five button sets; the Input box writes "Name?" after its title, so
    // it cannot add a sixth.
    EXPECT_EQ(written.count("T\nQ\n"), 5);
    EXPECT_EQ(Written(err), "Velmora - Upgrade Not Finished\nKept.\n");
    std::fclose(out);
    std::fclose(err);
}

} // namespace
} // namespace velmora
