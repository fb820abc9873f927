// Velmora Restart Bootstrap: restarts Velmora and installs upgrades.
#include "bootstrap/common/ui/bootstrap_main.h"
#include "bootstrap/restart/restart_bootstrap.h"

int main(int argc, char* argv[]) {
    return velmora::RunBootstrapProgram<velmora::RestartBootstrap>(argc, argv);
}
