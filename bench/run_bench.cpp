// The runner's own share of a PGP run: from the call of RunPgp to the start
// of the child, and from the key that ends "Press any key" to the restored
// screen. The windowing layer is replaced by a handover that does nothing
// (its own cost is not measured here); the plain console writes to a
// pseudo-terminal as it would to the user's terminal. The child is the PGP
// test double, which notes the time at which its main() begins.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "os/plain_console.h"
#include "run/program_runner.h"
#include "run/screen_handover.h"
#include "settings/settings.h"

namespace {

using Clock = std::chrono::steady_clock;

long long nanoseconds(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Notes when the key was read and when the screen was back.
struct Moments {
    Clock::time_point keyRead;
    Clock::time_point screenBack;
};

class TimedHandover : public tambrilo::ScreenHandover {
  public:
    explicit TimedHandover(Moments& moments) : moments_(moments) {}
    void leave() override {}
    void comeBack() override {}
    void redraw() override { moments_.screenBack = Clock::now(); }

  private:
    Moments& moments_;
};

// The terminal console with a key already typed for each prompt.
class TypedConsole : public os::PlainConsole {
  public:
    TypedConsole(int master, int slave, Moments& moments)
        : master_(master), console_(slave, slave), moments_(moments) {}
    void clear() override { console_.clear(); }
    void writeLine(std::string_view text) override { console_.writeLine(text); }
    void waitKey() override {
        if (write(master_, "\r", 1) != 1) {
            return;
        }
        console_.waitKey();
        moments_.keyRead = Clock::now();
    }
    void flushKeyboard() override { console_.flushKeyboard(); }

  private:
    int master_;
    os::TerminalConsole console_;
    Moments& moments_;
};

// A scratch PGP directory holding the double as "pgp", a keyring directory,
// a pseudo-terminal drained on the other side, and standard output (where
// the double writes its line) sent to /dev/null.
class Setup {
  public:
    Setup() : root_(std::filesystem::temp_directory_path() / "run_bench") {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "pgp");
        std::filesystem::create_directories(root_ / "keys");
        std::filesystem::copy_file(std::string(TAMBRILO_BIN_DIR) + "/pgp_double",
                                   root_ / "pgp" / "pgp");
        tambrilo::Settings.DirectoryData = {(root_ / "pgp").string(), (root_ / "keys").string(),
                                            "pgp"};
        tambrilo::Settings.SwapData.SwapMode = tambrilo::SwapAll;
        setenv("TERM", "xterm-256color", 1);
        setenv("PGP_DOUBLE_CLOCK", clockFile().c_str(), 1);
        openpty(&master_, &slave_, nullptr, nullptr, nullptr);
        fcntl(master_, F_SETFL, O_NONBLOCK);
        savedOut_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~Setup() {
        dup2(savedOut_, STDOUT_FILENO);
        close(savedOut_);
        close(master_);
        close(slave_);
        std::filesystem::remove_all(root_);
    }
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    std::string clockFile() const { return (root_ / "clock").string(); }
    int master() const { return master_; }
    int slave() const { return slave_; }
    void drain() const {
        char buffer[4096];
        while (read(master_, buffer, sizeof buffer) > 0) {
        }
    }
    long long childStart() const {
        std::ifstream in(clockFile());
        long long ns = 0;
        in >> ns;
        std::filesystem::remove(clockFile());
        return ns;
    }

  private:
    std::filesystem::path root_;
    int master_ = -1;
    int slave_ = -1;
    int savedOut_ = -1;
};

void runTimed(benchmark::State& state, bool toChildStart) {
    Setup setup;
    Moments moments;
    TimedHandover handover(moments);
    TypedConsole console(setup.master(), setup.slave(), moments);
    tambrilo::setScreenHandover(&handover);
    tambrilo::setRunnerConsole(&console);
    for (auto _ : state) {
        const Clock::time_point called = Clock::now();
        tambrilo::RunPgp("-kvv alice /keys/pubring.pgp");
        const long long ns = toChildStart
                                 ? setup.childStart() - nanoseconds(called)
                                 : nanoseconds(moments.screenBack) - nanoseconds(moments.keyRead);
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
        setup.drain();
    }
    tambrilo::setScreenHandover(nullptr);
    tambrilo::setRunnerConsole(nullptr);
}

void commandToChildStart(benchmark::State& state) {
    runTimed(state, true);
}
void keyToRestoredScreen(benchmark::State& state) {
    runTimed(state, false);
}

BENCHMARK(commandToChildStart)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(keyToRestoredScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
