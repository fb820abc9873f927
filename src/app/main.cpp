#include <QApplication>

#include <clocale>
#include <malloc.h>

#include "app/velmora_program.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/ui/desktop_shell.h"
#include "platform/ui/qt_dialogs.h"

int main(int argc, char** argv) {
    // Small blocks are put back in order as they are freed: kept in the
    // allocator's fast bins, the blocks of a list of 100,000 rows would be
    // sorted out all at once by the next larger request, holding the window
    // for a fifth of a second.
    mallopt(M_MXFAST, 0);
    QApplication app(argc, argv);
    // mpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    velmora::SystemClock clock;
    velmora::QtDialogs dialogs;
    velmora::DesktopShell shell;
    velmora::VelmoraProgram program(velmora::Paths::ProgramFolder(), clock, dialogs, shell);
    if (!program.Start()) return 0;
    return app.exec();
}
