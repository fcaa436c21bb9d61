// A PGP run from the real shell in a pseudo-terminal, with the PGP test
// double, which writes the monotonic time at which its main() starts: the
// time from the command (Alt-G) to the child's start, and from the key that
// ends "Press any key" to the restored screen (the end of the output that
// redraws it).

#include <fstream>
#include <string>
#include <vector>

#include "shell_session.h"

namespace {

constexpr int kRuns = 20;
constexpr int kQuietMs = 150;

long long nanoseconds(bench::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

long long lastClockEntry(const std::string& path) {
    std::ifstream in(path);
    long long value = -1;
    long long next = 0;
    while (in >> next) {
        value = next;
    }
    return value;
}

}  // namespace

int main() try {
    bench::ScratchShell scratch("runner_bench");
    const std::string clockFile = (scratch.root() / "child.clock").string();
    bench::PtySession shell(scratch.root() / "tambrilo", {"PGP_DOUBLE_CLOCK=" + clockFile});
    shell.waitFor("About Tambrilo");
    shell.waitQuiet(3000);  // the greeting has gone and the menu bar is up
    std::vector<double> toChild;
    std::vector<double> toScreen;
    for (int i = 0; i < kRuns; ++i) {
        std::size_t from = shell.output().size();
        const auto command = bench::Clock::now();
        shell.send("\033g");
        shell.waitFor("Press any key", from);
        shell.waitQuiet(kQuietMs);
        const long long childStart = lastClockEntry(clockFile);
        toChild.push_back(static_cast<double>(childStart - nanoseconds(command)) / 1e6);
        from = shell.output().size();
        const auto key = bench::Clock::now();
        shell.send(" ");
        shell.waitFor(" Menu", from);  // the status line, drawn last
        const auto back = shell.waitQuiet(kQuietMs);
        toScreen.push_back(bench::milliseconds(back - key));
    }
    bench::report("command (Alt-G) to the child's start", toChild, "ms");
    bench::report("key after \"Press any key\" to the restored screen", toScreen, "ms");
    shell.send("\033x");
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "runner_bench: %s\n", error.what());
    return 1;
}
