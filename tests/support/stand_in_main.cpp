// Stands for Velmora in the tests that run the bootstraps for real. Started
// as "<stand-in> <program path> <arguments...>" by the small script the tests
// install as the program, it does what Velmora's start does that an upgrade
// waits for: it takes the program folder's instance lock and confirms an
// upgrade on trial. Then it lets the folder go and notes its arguments in
// "<program path>.started". Asked by its environment, it fails as delivered
// programs do: it hangs in its start-up holding its folder
// (VELMORA_STAND_IN_HANGS_AFTER_LOCK), or it shows its window and ends with
// 1 the given milliseconds later (VELMORA_STAND_IN_FAILS_AFTER_WINDOW_MS).
#include "startup/startup_steps.h"
#include "startup/upgrade_record.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc < 2) return 2;
    const QString program = QFile::decodeName(argv[1]);
    const QString folder = QFileInfo(program).absolutePath();
    {
        velmora::SingleInstance instance(folder);
        const bool held = instance.TryTake();
        if (qEnvironmentVariableIsSet("VELMORA_STAND_IN_ENDS_AFTER_LOCK")) {
            // As a program that dies in its start-up, holding its folder.
            QThread::msleep(300);
            std::fputs("symbol lookup error: undefined symbol\n", stderr);
            return 127;
        }
        if (qEnvironmentVariableIsSet("VELMORA_STAND_IN_HANGS_AFTER_LOCK")) {
            for (;;)
                ::pause();
        }
        if (held) velmora::ConfirmUpgradedProgramRuns(folder);
        if (qEnvironmentVariableIsSet("VELMORA_STAND_IN_FAILS_AFTER_WINDOW_MS")) {
            // As a program that crashes in its first refresh.
            QThread::msleep(qEnvironmentVariableIntValue("VELMORA_STAND_IN_FAILS_AFTER_WINDOW_MS"));
            return 1;
        }
    }
    QByteArrayList args;
    for (int i = 2; i < argc; ++i)
        args << QByteArray(argv[i]);
    // Tried under its trial name, it notes its start as the program in
    // place would: it is the one the user runs once it is proven.
    const QString noted = QFileInfo(program).fileName() == velmora::TrialProgramName()
                              ? folder + QStringLiteral("/Velmora")
                              : program;
    QFile note(noted + QStringLiteral(".started"));
    if (!note.open(QIODevice::WriteOnly)) return 1;
    note.write(args.join(' ') + '\n');
    return 0;
}
