// The restart bootstrap run on a program folder of the test's own.
#pragma once

#include "bootstrap/restart/restart_bootstrap.h"

#include "program_fixtures.h"
#include "restart_fixture.h"

namespace velmora::test {

class RestartBootstrapRun : public test::RestartFixture {
  protected:
    int Run(const QStringList& args, qint64 waitMs = 200) {
        return RestartBootstrap(paths, clock, dialogs, shell, waitMs, test::kTrialMs,
                                test::kSettledMs)
            .Run(args);
    }
    // A program folder of its own for each round of a table: the old
    // program and prompt, a delivery of both, and both settings databases.
    void StartAfresh() {
        EmptyFolder();
        shell.started.clear();
        dialogs = test::ScriptedDialogs();
        Put("Velmora", "old program");
        Put("Prompts/Intro.wav", "old intro");
        Put("Upgrade/Velmora", "#!/bin/sh\n# new program\n");
        Put("Upgrade/Intro.wav", "new intro");
        test::MakeSettingsFile(paths.LiveDatabase());
        test::MakeSettingsFile(paths.UpgradeDatabase());
    }
};

} // namespace velmora::test
