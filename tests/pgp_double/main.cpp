// Stands in for PGP in the tests: records how it was started and then does
// what the environment tells it.
//
//   PGP_DOUBLE_LOG     file to which one record per run is appended
//   PGP_DOUBLE_WAIT    when set, reads one chunk of input before ending and
//                      records it (in cooked mode: one line)
//   PGP_DOUBLE_MESS    when set, leaves the terminal raw, the mouse reporting
//                      and the colours changed
//   PGP_DOUBLE_INTERRUPT_PARENT  when set, sends SIGINT and SIGQUIT to the
//                      parent, as Ctrl-C and Ctrl-\ on the terminal would
//   PGP_DOUBLE_EXIT    exit code (default 0)
//   PGP_DOUBLE_CLOCK   file into which the double writes, first thing, the
//                      CLOCK_MONOTONIC time in nanoseconds (benchmarks)
//   PGP_DOUBLE_SIGNAL  signal number to die of at the end
//
// A record is a sequence of lines "KEY LENGTH:BYTES\n" (the bytes may hold
// anything, newlines included), opened by "pgp_double\n" and closed by
// "end\n"; an unset variable is written "KEY -\n". Keys in order: argv0, one
// arg per argument, cwd, PGPPATH, HOME, tty ("cooked", "raw" or "none"),
// ignored and blocked (the signal numbers 1 to 31 that the double found
// ignored or blocked, comma separated), input (only with PGP_DOUBLE_WAIT).

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

namespace {

void field(std::string& record, const char* key, const std::optional<std::string>& value) {
    record += key;
    if (value) {
        record += ' ' + std::to_string(value->size()) + ':' + *value;
    } else {
        record += " -";
    }
    record += '\n';
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::string terminalMode() {
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) {
        return "none";
    }
    return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) ? "cooked" : "raw";
}

std::string signalList(bool blocked) {
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    std::string list;
    for (int sig = 1; sig < 32; ++sig) {
        struct sigaction action {};
        sigaction(sig, nullptr, &action);
        const bool found = blocked ? sigismember(&mask, sig) == 1 : action.sa_handler == SIG_IGN;
        if (found) {
            list += (list.empty() ? "" : ",") + std::to_string(sig);
        }
    }
    return list;
}

std::string readInput() {
    char buffer[256];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

void append(const char* path, const std::string& record) {
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path);
        return;
    }
    if (write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) {
        std::perror(path);
    }
    close(fd);
}

void messUpTerminal() {
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    }
    const char mess[] = "\033[?1000h\033[?1006h\033[41;33m";
    if (write(STDOUT_FILENO, mess, sizeof mess - 1) < 0) {
        std::perror("pgp_double");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* clock = std::getenv("PGP_DOUBLE_CLOCK")) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        append(clock, std::to_string(now.tv_sec * 1000000000LL + now.tv_nsec) + "\n");
    }
    std::printf("pgp_double: %d arguments\n", argc - 1);
    std::fflush(stdout);

    std::string record = "pgp_double\n";
    field(record, "argv0", std::string(argv[0]));
    for (int i = 1; i < argc; ++i) {
        field(record, "arg", std::string(argv[i]));
    }
    char cwd[PATH_MAX];
    field(record, "cwd", getcwd(cwd, sizeof cwd) ? std::optional<std::string>(cwd) : std::nullopt);
    field(record, "PGPPATH", variable("PGPPATH"));
    field(record, "HOME", variable("HOME"));
    field(record, "tty", terminalMode());
    field(record, "ignored", signalList(false));
    field(record, "blocked", signalList(true));
    if (std::getenv("PGP_DOUBLE_WAIT") != nullptr) {
        field(record, "input", readInput());
    }
    record += "end\n";
    if (const char* log = std::getenv("PGP_DOUBLE_LOG")) {
        append(log, record);
    }

    if (std::getenv("PGP_DOUBLE_INTERRUPT_PARENT") != nullptr) {
        kill(getppid(), SIGINT);
        kill(getppid(), SIGQUIT);
    }
    if (std::getenv("PGP_DOUBLE_MESS") != nullptr) {
        messUpTerminal();
    }
    if (const char* sig = std::getenv("PGP_DOUBLE_SIGNAL")) {
        const int number = std::atoi(sig);
        signal(number, SIG_DFL);
        raise(number);
    }
    const char* code = std::getenv("PGP_DOUBLE_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
