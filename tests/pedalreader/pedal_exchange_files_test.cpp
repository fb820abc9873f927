/*
 * Pins the text format of the pedal exchange files, first as records in memory and then through a
 * state file written to disk and read back.
 */
#include <gtest/gtest.h>

#include "pedal_reader_fixture.h"
#include "pedalreader/pedal_exchange_files.h"

namespace velmora::test {
namespace {

// Only the low four bits are written, as one uppercase hex digit: 0x1F gives F and 0x10 gives 0.
TEST(PedalExchangeRecordsTest, ByteExact) {
    EXPECT_EQ(PedalStateRecord(3), QByteArray("\"3\"\r\n"));
    EXPECT_EQ(PedalStateRecord(0x1F), QByteArray("\"F\"\r\n"));
    EXPECT_EQ(PedalStateRecord(0x10), QByteArray("\"0\"\r\n"));
    EXPECT_EQ(PedalStateRecord(0x0A), QByteArray("\"A\"\r\n"));
    EXPECT_EQ(PedalShutdownRecord(), QByteArray("\"Shutdown\"\r\n"));
}

// Quotes and outer blanks are stripped, and a missing closing quote is accepted. A blank first
// line gives an empty field; the "2" on the line after it is not looked at.
TEST(PedalExchangeRecordsTest, FirstFieldOfTheFirstLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"\"Shutdown\"\r\n", "Shutdown"},
        {"Shutdown\n", "Shutdown"},
        {"Shutdown,x\r\n", "Shutdown"},
        {"  \"1\" ,x", "1"},
        {" 4 \r\n", "4"},
        {"\"3\"", "3"},
        {"\r\n\"2\"\r\n", ""},
        {"\"unclosed", "unclosed"},
        {"", ""},
    };
    for (const auto& [content, field] : cases)
        EXPECT_EQ(FirstRecordField(content), QString::fromLatin1(field)) << content;
}

using PedalStateFileTest = PedalReaderFixture;

TEST_F(PedalStateFileTest, WrittenWholeAndReadBack) {
    EXPECT_TRUE(ReadPedalStateValue(folder).isEmpty()) << "no file yet";
    ASSERT_TRUE(WritePedalState(folder, 5));
    EXPECT_EQ(State(), QByteArray("\"5\"\r\n"));
    EXPECT_EQ(ReadPedalStateValue(folder), QStringLiteral("5"));
    WriteFile(StatePath(), QByteArray());
    EXPECT_TRUE(ReadPedalStateValue(folder).isEmpty()) << "an empty file";
}

} // namespace
} // namespace velmora::test
