#include <QApplication>

#include <clocale>
#include <memory>

#include "app/program_end.h"
#include "app/velmora_program.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/ui/desktop_shell.h"
#include "platform/ui/qt_dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // mpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    velmora::SystemClock clock;
    velmora::QtDialogs dialogs;
    velmora::DesktopShell shell;
    int code = 0;
    std::unique_ptr<velmora::ProgramEnd> end;
    {
        velmora::VelmoraProgram program(velmora::Paths::ProgramFolder(), clock, dialogs, shell);
        if (program.Start()) code = app.exec();
        end = program.End();
    }
    // The windows are gone; work on a share that a Cancel left to end on
    // its own ends before the program, once the share answers. Until then
    // the drive is still this run's: a start meanwhile is told so.
    end->AwaitWorkLeft();
    end.reset();
    return code;
}
