// What the tests of the FTP client share: a file put on the server's disk,
// and a client logged in.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "platform/ftp/ftp_client.h"
#include "support/ftp_server.h"

namespace velmora::test {

inline void Put(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The client logged in on channel 0 to a server that runs.
inline void LogIn(FtpClient& ftp, const FtpServer& server) {
    ASSERT_TRUE(server.IsRunning());
    ASSERT_EQ(ftp.fceAttach(1), FCE_OK);
    ASSERT_EQ(ftp.fceConnect(0, server.Host(), server.Settings().user, server.Settings().password),
              FCE_OK);
}

} // namespace velmora::test
