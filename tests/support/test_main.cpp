// main() of every test program: a QApplication on the offscreen platform,
// or, where VELMORA_TEST_DESKTOP is "openbox", on an X display of the test's
// own managed by openbox (offscreen where none can be started here).
// "--velmora-hold PATH" turns the program into a child that holds a file
// open (as another workstation would) until its standard input closes.
// "--velmora-write PATH AHEAD_MS" turns it into a writer that keeps a file
// open and appends each base64 line of its standard input, stamping the file
// AHEAD_MS into the future after each write as a file server whose clock runs
// ahead would; it closes the file when its standard input closes. A fifth
// argument "rw" opens it for reading and writing (as a WAV writer that
// patches its header does), else write-only.
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/file_in_use.h"
#include "support/desktop_session.h"

namespace {

void StampAhead(int fd, long long aheadMs) {
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    const long long ns =
        (long long)times[1].tv_sec * 1000000000 + times[1].tv_nsec + aheadMs * 1000000;
    times[1].tv_sec = time_t(ns / 1000000000);
    times[1].tv_nsec = long(ns % 1000000000);
    ::futimens(fd, times);
}

int RunWriter(const char* path, long long aheadMs, bool readToo) {
    const int fd = ::open(QFile::encodeName(QString::fromLocal8Bit(path)).constData(),
                          (readToo ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::printf("failed\n");
        return 1;
    }
    StampAhead(fd, aheadMs);
    std::printf("open\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QByteArray data = QByteArray::fromBase64(QByteArray::fromStdString(line));
        const bool whole = ::write(fd, data.constData(), size_t(data.size())) == data.size();
        StampAhead(fd, aheadMs);
        std::printf(whole ? "wrote\n" : "failed\n");
        std::fflush(stdout);
    }
    return ::close(fd) == 0 ? 0 : 1;
}

// True when the program is only asked to list its tests.
bool Listing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--velmora-write") == 0)
        return RunWriter(argv[2], std::atoll(argv[3]),
                         argc == 5 && std::strcmp(argv[4], "rw") == 0);
    if (argc == 3 && std::strcmp(argv[1], "--velmora-hold") == 0) {
        velmora::FileHold hold(QString::fromLocal8Bit(argv[2]));
        std::printf(hold.IsHeld() ? "held\n" : "failed\n");
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return hold.IsHeld() ? 0 : 1;
    }
    // Ends after the application object: its windows leave the display
    // before the server goes.
    velmora::test::DesktopSession desktop;
    if (qEnvironmentVariable("VELMORA_TEST_DESKTOP") == QLatin1String("openbox") &&
        !Listing(argc, argv)) {
        QString why;
        if (desktop.Start(&why))
            std::printf("Desktop: openbox on Xvfb %s\n", qPrintable(desktop.Display()));
        else
            std::printf("Desktop: offscreen (%s)\n", qPrintable(why));
        std::fflush(stdout);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
