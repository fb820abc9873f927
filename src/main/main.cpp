#include <QApplication>

#include <clocale>

#include "main/placeholder_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // mpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    velmora::PlaceholderWindow window;
    window.show();
    return app.exec();
}
