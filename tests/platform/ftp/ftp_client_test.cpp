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
    EXPECT_EQ(ftp.fceClose(1), FCE_ERR_CHANNEL);
    EXPECT_EQ(ftp.fceClose(-1), FCE_ERR_CHANNEL);

    EXPECT_EQ(ftp.fceRelease(), FCE_OK);
    EXPECT_FALSE(ftp.IsAttached());
    EXPECT_EQ(ftp.fceRelease(), FCE_ERR_NOT_ATTACHED);
    EXPECT_EQ(ftp.fceClose(0), FCE_ERR_NOT_ATTACHED);

    // Released, it can be attached again.
    EXPECT_EQ(ftp.fceAttach(3), FCE_OK);
    EXPECT_EQ(ftp.fceClose(2), FCE_OK);
}

TEST(FtpClientTest, ChannelCountOutsideItsRangeIsRefused) {
    for (const int channels : {0, -1, kFceMaxChannels + 1}) {
        FtpClient ftp;
        EXPECT_EQ(ftp.fceAttach(channels), FCE_ERR_CHANNELS) << channels;
        EXPECT_FALSE(ftp.IsAttached());
    }
    FtpClient most;
    EXPECT_EQ(most.fceAttach(kFceMaxChannels), FCE_OK);
    // Destroyed attached: the handles are given back without a release.
}

} // namespace
} // namespace velmora::test
