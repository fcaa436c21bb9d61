#include "os/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "os/child_watch.h"
#include "os/dos_error.h"
#include "os/signals.h"

extern char** environ;

namespace os {
namespace {

SpawnerParameters spawnerParameters;
ChildStarter childStarter;
int dosErrorCode = 0;
int spawnErrorCode = 0;

bool holdsNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// The shell ignores SIGINT and SIGQUIT while the child runs, as system() does,
// and takes its own handling back afterwards.
class InterruptsIgnored {
  public:
    InterruptsIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &savedInt_);
        sigaction(SIGQUIT, &ignore, &savedQuit_);
    }
    ~InterruptsIgnored() {
        sigaction(SIGINT, &savedInt_, nullptr);
        sigaction(SIGQUIT, &savedQuit_, nullptr);
    }
    InterruptsIgnored(const InterruptsIgnored&) = delete;
    InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

  private:
    struct sigaction savedInt_ {};
    struct sigaction savedQuit_ {};
};

// Whatever the child does to the terminal (raw mode, taking the foreground
// for a process group of its own and dying), the shell gets its terminal
// back as it was before the child started.
class TerminalKept {
  public:
    TerminalKept() {
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
            kept_ = true;
        }
    }
    ~TerminalKept() { giveBack(); }
    TerminalKept(const TerminalKept&) = delete;
    TerminalKept& operator=(const TerminalKept&) = delete;

    void giveBack() const {
        if (!kept_) {
            return;
        }
        takeForeground();
        tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
    }

  private:
    static void takeForeground() {
        const pid_t own = getpgrp();
        if (tcgetpgrp(STDIN_FILENO) == own) {
            return;
        }
        sigset_t ttou, saved;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &saved);
        tcsetpgrp(STDIN_FILENO, own);
        sigprocmask(SIG_SETMASK, &saved, nullptr);
    }

    termios saved_{};
    bool kept_ = false;
};

// Default dispositions for every signal and an empty mask in the child.
class DefaultSignals {
  public:
    DefaultSignals() {
        posix_spawnattr_init(&attr_);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~DefaultSignals() { posix_spawnattr_destroy(&attr_); }
    DefaultSignals(const DefaultSignals&) = delete;
    DefaultSignals& operator=(const DefaultSignals&) = delete;
    const posix_spawnattr_t* get() const { return &attr_; }

  private:
    posix_spawnattr_t attr_{};
};

int start(const std::string& program, const std::vector<std::string>& args) {
    return childStarter ? childStarter(program, args) : startChild(program, args);
}

}  // namespace

void spawnerInit(std::string_view swapDir, unsigned swapTargets, int minResident, int stackSize) {
    spawnerParameters = {std::string(swapDir), swapTargets, minResident, stackSize, true};
}

const SpawnerParameters& getSpawnerParameters() {
    return spawnerParameters;
}

int startChild(const std::string& program, const std::vector<std::string>& args) {
    if (program.empty() || holdsNul(program)) {
        return ENOENT;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        if (holdsNul(arg)) {
            return EINVAL;
        }
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    const DefaultSignals attributes;
    const TerminalKept terminal;
    const InterruptsIgnored interrupts;
    const ChildWatch watch;
    pid_t child = 0;
    const int failure =
        posix_spawn(&child, program.c_str(), nullptr, attributes.get(), argv.data(), environ);
    if (failure != 0) {
        return failure;
    }
    // An ending signal ends the shell as it would have without a child, but
    // only once the child is gone and the terminal is as it was.
    if (const int ending = watch.waitFor(child); ending != 0) {
        terminal.giveBack();
        endBySignal(ending);
    }
    return 0;
}

void setChildStarter(ChildStarter starter) {
    childStarter = std::move(starter);
}

int getDosError() {
    return dosErrorCode;
}
void clearDosError() {
    dosErrorCode = 0;
}

void loadAndRun(const std::string& program, const std::vector<std::string>& args) {
    const int failure = start(program, args);
    dosErrorCode = failure == 0 ? 0 : dosError(failure, Operation::Start, program.c_str());
}

int spawn(const std::string& program, const std::vector<std::string>& args, int environment) {
    (void)environment;  // 0, the shell's own environment, is the only selector
    const int failure = start(program, args);
    if (failure != 0) {
        spawnErrorCode = dosError(failure, Operation::Start, program.c_str());
        return -1;
    }
    spawnErrorCode = 0;
    return 0;
}

int getSpawnError() {
    return spawnErrorCode;
}
void clearSpawnError() {
    spawnErrorCode = 0;
}

}  // namespace os
