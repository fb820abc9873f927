// main() of every test program: a QApplication on the offscreen platform.
// "--velmora-hold PATH" turns the program into a child that holds a file
// open (as another workstation would) until its standard input closes.
#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/core/file_in_use.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--velmora-hold") == 0) {
        velmora::FileHold hold(QString::fromLocal8Bit(argv[2]));
        std::printf(hold.IsHeld() ? "held\n" : "failed\n");
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return hold.IsHeld() ? 0 : 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
