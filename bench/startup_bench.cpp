// Start-up of the real shell in a pseudo-terminal, both keyring files
// present: the time from the process start to the first complete frame (the
// greeting, which then stays 2.5 s, so the frame is complete when the output
// pauses), and the resident memory once the menu bar is up.

#include <fstream>
#include <string>
#include <vector>

#include "shell_session.h"

namespace {

constexpr int kRuns = 10;
constexpr int kQuietMs = 200;

// VmRSS of the process in megabytes.
double residentMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return -1;
}

}  // namespace

int main() {
    bench::ScratchShell scratch("startup_bench");
    std::vector<double> firstFrame;
    std::vector<double> resident;
    for (int i = 0; i < kRuns; ++i) {
        bench::PtySession shell(scratch.root() / "tambrilo", {});
        shell.waitFor("About Tambrilo");
        const auto frameDone = shell.waitQuiet(kQuietMs);
        firstFrame.push_back(bench::milliseconds(frameDone - shell.started()));
        // The greeting goes; the menu bar stays alone.
        const std::size_t seen = shell.output().size();
        shell.waitFor("\033[", seen, 10000);
        shell.waitQuiet(kQuietMs);
        resident.push_back(residentMegabytes(shell.pid()));
        shell.send("\033x");
    }
    bench::report("process start to first complete frame", firstFrame, "ms");
    bench::report("resident memory with the menu bar up", resident, "MB");
    return 0;
}
