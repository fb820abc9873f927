// velmora_soak: several workstations on one shared source folder, killed
// and restarted at random, over many dictations.
//   velmora_soak [--dictations N] [--workstations N] [--time-limit S]
//                [--kill-min-ms MS] [--kill-max-ms MS] [--hold-min-ms MS]
//                [--hold-max-ms MS] [--save-percent P] [--seed N] [--root DIR]
//                [--share-delay-us US] [--share KIND] [--keep]
//                [--check-only --root DIR]
// --share-delay-us puts the shared folder on the project's FUSE share, each
// call through it costing that long; --share on a real share of that kind
// (sshfs, bindfs, bindfs_locks, smbnetfs), each workstation on a mount of its
// own.
// Started with --worker it is one workstation (the runner starts those).
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "bench/soak/soak_runner.h"
#include "bench/soak/soak_worker.h"

namespace {

bool Flag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

const char* Value(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return nullptr;
}

void Read(int argc, char** argv, const char* name, int& into) {
    if (const char* v = Value(argc, argv, name)) into = std::atoi(v);
}

} // namespace

int main(int argc, char** argv) {
    using namespace velmora::soak;
    if (Flag(argc, argv, "--help")) {
        std::printf("usage: velmora_soak [--dictations N] [--workstations N] [--time-limit S]\n"
                    "  [--kill-min-ms MS] [--kill-max-ms MS] [--hold-min-ms MS] "
                    "[--hold-max-ms MS]\n"
                    "  [--save-percent P] [--seed N] [--root DIR] [--share-delay-us US]\n"
                    "  [--share sshfs|bindfs|bindfs_locks|smbnetfs] [--keep] [--check-only]\n");
        return 0;
    }
    if (const char* index = Value(argc, argv, "--worker")) {
        WorkerOptions o;
        o.index = std::atoi(index);
        o.logFile = QString::fromLocal8Bit(Value(argc, argv, "--log"));
        o.stopFile = QString::fromLocal8Bit(Value(argc, argv, "--stop"));
        Read(argc, argv, "--hold-min-ms", o.holdMinMs);
        Read(argc, argv, "--hold-max-ms", o.holdMaxMs);
        Read(argc, argv, "--save-percent", o.savePercent);
        if (const char* seed = Value(argc, argv, "--seed")) o.seed = unsigned(std::atol(seed));
        return WorkerMain(argc, argv, o);
    }
    RunnerOptions o;
    Read(argc, argv, "--dictations", o.dictations);
    Read(argc, argv, "--workstations", o.workstations);
    Read(argc, argv, "--time-limit", o.timeLimitS);
    Read(argc, argv, "--kill-min-ms", o.killMinMs);
    Read(argc, argv, "--kill-max-ms", o.killMaxMs);
    Read(argc, argv, "--hold-min-ms", o.holdMinMs);
    Read(argc, argv, "--hold-max-ms", o.holdMaxMs);
    Read(argc, argv, "--save-percent", o.savePercent);
    o.seed = unsigned(std::time(nullptr));
    if (const char* seed = Value(argc, argv, "--seed")) o.seed = unsigned(std::atol(seed));
    if (const char* root = Value(argc, argv, "--root")) o.root = QString::fromLocal8Bit(root);
    o.keep = Flag(argc, argv, "--keep");
    if (const char* delay = Value(argc, argv, "--share-delay-us"))
        o.shareDelayUs = std::atol(delay);
    if (const char* kind = Value(argc, argv, "--share")) o.shareKind = QString::fromLocal8Bit(kind);
    o.checkOnly = Flag(argc, argv, "--check-only") && !o.root.isEmpty();
    std::printf("soak: seed %u\n", o.seed);
    return RunnerMain(argv[0], o);
}
