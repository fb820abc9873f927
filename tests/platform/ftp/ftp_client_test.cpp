/*
 * Checks the parts of the FTP client that need no server: the attach, close and release calls with
 * their error codes, and the rule for which names count as plain server names. A client starts
 * unattached, and until fceAttach succeeds, close and release both answer FCE_ERR_NOT_ATTACHED.
 * The tests share no state, as each builds its own client or calls only the free function
 * IsPlainFtpName.
 */
#include <gtest/gtest.h>

#include "platform/ftp/ftp_client.h"

namespace velmora::test {
namespace {

TEST(FtpClientTest, AttachCloseReleaseAndTheirRefusals) {
    FtpClient ftp;
    EXPECT_EQ(ftp.fceClose(0), FCE_ERR_NOT_ATTACHED);
    EXPECT_EQ(ftp.fceRelease(), FCE_ERR_NOT_ATTACHED);

    ASSERT_EQ(ftp.fceAttach(1), FCE_OK);
    EXPECT_TRUE(ftp.IsAttached());
    EXPECT_EQ(ftp.fceAttach(1), FCE_ERR_ATTACHED);
    EXPECT_EQ(ftp.fceClose(0), FCE_OK);
    EXPECT_EQ(ftp.fceClose(0), FCE_OK); // a closed channel can be closed again
    // Channels count from 0, so after fceAttach(1) the index 1 is already one past the end.
    EXPECT_EQ(ftp.fceClose(1), FCE_ERR_CHANNEL);
    EXPECT_EQ(ftp.fceClose(-1), FCE_ERR_CHANNEL);

    EXPECT_EQ(ftp.fceRelease(), FCE_OK);
    EXPECT_FALSE(ftp.IsAttached());
    EXPECT_EQ(ftp.fceRelease(), FCE_ERR_NOT_ATTACHED);
    // Channel 0 was valid a moment ago; after the release the missing attachment is what gets
    // reported.
    EXPECT_EQ(ftp.fceClose(0), FCE_ERR_NOT_ATTACHED);

    // Released, it can be attached again.
    EXPECT_EQ(ftp.fceAttach(3), FCE_OK);
    // The new attachment brings its own channel count: with 3 channels the last index is 2, which
    // the earlier attachment of 1 would have refused.
    EXPECT_EQ(ftp.fceClose(2), FCE_OK);
}

TEST(FtpClientTest, ChannelCountOutsideItsRangeIsRefused) {
    // Both sides of the range: zero, a negative count and one more than the maximum.
    for (const int channels : {0, -1, kFceMaxChannels + 1}) {
        FtpClient ftp;
        EXPECT_EQ(ftp.fceAttach(channels), FCE_ERR_CHANNELS) << channels;
        EXPECT_FALSE(ftp.IsAttached());
    }
    FtpClient most;
    EXPECT_EQ(most.fceAttach(kFceMaxChannels), FCE_OK);
    // Destroyed attached: the handles are given back without a release.
}

TEST(FtpClientTest, OnlyPlainNamesAreServerNames) {
    // Dots are refused only as the whole name "." or "..", so "x..y.wav" passes. Right-to-left
    // letters and the invisible direction marks U+200F and U+061C pass too, unlike the overrides
    // and isolates below.
    for (const QString& name :
         {QStringLiteral("a.wav"), QStringLiteral("x..y.wav"), QStringLiteral(".hidden"),
          QStringLiteral("a b.wav"), QStringLiteral("  lead.wav  "),
          QStringLiteral("caf\u00e9.wav"), QStringLiteral("\u201cquoted\u201d \u2026.wav"),
          QStringLiteral("\u05e9\u05dc\u05d5\u05dd.wav"), QStringLiteral("\u200f\u061c.wav")})
        EXPECT_TRUE(IsPlainFtpName(name)) << name.toStdString();
    // One separator or control character anywhere is enough to refuse a name, and so is an empty
    // name.
    for (const QString& name :
         {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("."),
          QStringLiteral("a\\b"), QStringLiteral("a\rb"), QStringLiteral("a\nb"),
          QStringLiteral("a\tb"), QStringLiteral("a\x7f"),
          QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QString(),
          // C1 controls, the next line among them
          QStringLiteral("a\u0080b.wav"), QStringLiteral("a\u0085b.wav"),
          QStringLiteral("a\u009fb.wav"),
          // bidirectional overrides, embeddings and isolates
          QStringLiteral("rtl\u202evaw.exe"), QStringLiteral("\u202aa.wav"),
          QStringLiteral("\u202ba.wav"), QStringLiteral("\u202ca.wav"),
          QStringLiteral("\u202da.wav"), QStringLiteral("\u2066a.wav"),
          QStringLiteral("\u2067a.wav"), QStringLiteral("\u2068a.wav"),
          QStringLiteral("a\u2069.wav")})
        EXPECT_FALSE(IsPlainFtpName(name)) << name.toStdString();
}

} // namespace
} // namespace velmora::test
