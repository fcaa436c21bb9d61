// Start-up of the real shell in a pseudo-terminal, both keyring files
// present: the time from the process start to the first complete frame (the
// greeting, which then stays 2.5 s, so the frame is complete when the output
// pauses), and the resident memory once the menu bar is up.

#include <fstream>
#include <string>
#include <vector>

#include "shell_session.h"

namespace {

constexpr int Runs = 10;
constexpr int QuietMs = 200;

// VmRSS of the process in megabytes.
double ResidentMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return -1;
}

}  // namespace

int main() {
    bench::ScratchShell scratch("startup_bench");
    std::vector<double> firstFrame;
    std::vector<double> resident;
    for (int i = 0; i < Runs; ++i) {
        bench::PtySession shell(scratch.root() / "tambrilo", {});
        shell.waitFor("About Tambrilo");
        const auto frameDone = shell.waitQuiet(QuietMs);
        firstFrame.push_back(bench::Milliseconds(frameDone - shell.started()));
        // The greeting goes; the menu bar stays alone.
        const std::size_t seen = shell.output().size();
        shell.waitFor("\033[", seen, 10000);
        shell.waitQuiet(QuietMs);
        resident.push_back(ResidentMegabytes(shell.pid()));
        shell.send("\033x");
    }
    bench::Report("process start to first complete frame", firstFrame, "ms");
    bench::Report("resident memory with the menu bar up", resident, "MB");
    return 0;
}
