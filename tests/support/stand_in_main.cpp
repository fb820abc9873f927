// Stands for Velmora in the tests that run the bootstraps for real. Started
// as "<stand-in> <program path> <arguments...>" by the small script the tests
// install as the program, it does what Velmora's start does that an upgrade
// waits for: it takes the program folder's instance lock and, as the new
// program on trial, notes that its window showed; then the user closes it at
// once through its own exit. It lets the folder go and notes its arguments in
// "<program path>.started". Asked by its environment, it behaves as other
// delivered programs do:
// - VELMORA_STAND_IN_ENDS_AFTER_LOCK: dies in its start-up, holding its
//   folder;
// - VELMORA_STAND_IN_HANGS_AFTER_LOCK: hangs in its start-up, holding its
//   folder;
// - VELMORA_STAND_IN_FAILS_AFTER_WINDOW_MS: ends with 1 that long after its
//   window showed (a crash in its first refresh), having said at once that
//   its window stays when VELMORA_STAND_IN_SAYS_IT_STAYS is set too;
// - VELMORA_STAND_IN_STAYS_MS: its window stays that long and it says so; it
//   runs on until its trial is over and 3 s after, and is then closed.
// - VELMORA_STAND_IN_CLOSED_WITH: closed by the user, it ends with that code.
// Handed over to as a bootstrap, it says that it runs, as the bootstraps do.
#include "startup/hand_over.h"
#include "startup/startup_steps.h"
#include "startup/upgrade_record.h"

#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc < 2) return 2;
    velmora::SayHandedOverRuns();
    const QString program = QFile::decodeName(argv[1]);
    const QString folder = QFileInfo(program).absolutePath();
    const QString mark = velmora::TakeTrialMark();
    using velmora::NoteTrial;
    using velmora::TrialNote;
    {
        velmora::SingleInstance instance(folder);
        const bool held = instance.TryTake();
        if (qEnvironmentVariableIsSet("VELMORA_STAND_IN_ENDS_AFTER_LOCK")) {
            QThread::msleep(300);
            std::fputs("symbol lookup error: undefined symbol\n", stderr);
            return 127;
        }
        if (qEnvironmentVariableIsSet("VELMORA_STAND_IN_HANGS_AFTER_LOCK")) {
            for (;;)
                ::pause();
        }
        if (held) NoteTrial(folder, mark, TrialNote::WindowShown);
        if (qEnvironmentVariableIsSet("VELMORA_STAND_IN_SAYS_IT_STAYS"))
            NoteTrial(folder, mark, TrialNote::WindowStays);
        if (qEnvironmentVariableIsSet("VELMORA_STAND_IN_FAILS_AFTER_WINDOW_MS")) {
            QThread::msleep(qEnvironmentVariableIntValue("VELMORA_STAND_IN_FAILS_AFTER_WINDOW_MS"));
            return 1;
        }
        if (qEnvironmentVariableIsSet("VELMORA_STAND_IN_STAYS_MS")) {
            QThread::msleep(qEnvironmentVariableIntValue("VELMORA_STAND_IN_STAYS_MS"));
            NoteTrial(folder, mark, TrialNote::WindowStays);
            // Running, until the verdict (bounded), and on a while after it,
            // as the upgraded program goes on with the user's work.
            QDeadlineTimer deadline(600000);
            while (velmora::RunningOnTrial(folder, mark) && !deadline.hasExpired())
                QThread::msleep(20);
            QThread::msleep(3000);
        } else if (held) {
            NoteTrial(folder, mark, TrialNote::UserExited);
            if (qEnvironmentVariableIsSet("VELMORA_STAND_IN_CLOSED_WITH"))
                return qEnvironmentVariableIntValue("VELMORA_STAND_IN_CLOSED_WITH");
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
