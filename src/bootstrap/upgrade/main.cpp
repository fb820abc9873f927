// Velmora Upgrade Bootstrap: puts an upgraded settings database in place and
// restarts Velmora.
#include "bootstrap/common/ui/bootstrap_main.h"
#include "bootstrap/upgrade/upgrade_bootstrap.h"

int main(int argc, char* argv[]) {
    return velmora::RunBootstrapProgram<velmora::UpgradeBootstrap>(argc, argv);
}
