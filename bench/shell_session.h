/*
 * Sets up a throwaway installation of the shell and drives it through a pseudo-terminal, timing
 * what comes back. PtySession starts the program when it is constructed; from then on output is
 * read only inside waitFor and waitQuiet, both through readOnce, which appends to one growing
 * buffer and stamps the time. To time a key, a caller notes the buffer's size, sends the key and
 * waits for text past that offset. The ScratchShell should outlive the session, as its destructor
 * deletes the directory the program runs in.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// The real shell in a pseudo-terminal for the benchmarks: started from a
// scratch directory holding copies of the built programs and a
// configuration file, its output read raw with the time of every read.

namespace bench {

using Clock = std::chrono::steady_clock;

inline double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A scratch directory with tambrilo and the PGP test double, keyrings in
// keys/ and a configuration file naming them.
class ScratchShell {
  public:
    explicit ScratchShell(const std::string& name)
        : root_(std::filesystem::temp_directory_path() / name) {
        // A directory left by an earlier run under the same name goes first, as copy_file throws
        // when its target exists.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "keys");
        for (const char* program : {"tambrilo", "pgp_double"}) {
            std::filesystem::copy_file(std::filesystem::path(TAMBRILO_BIN_DIR) / program,
                                       root_ / program);
        }
        for (const char* ring : {"pubring.pgp", "secring.pgp"}) {
            std::ofstream(root_ / "keys" / ring) << "ring";
        }
        std::vector<std::string> lines(24);
        lines[0] =
            "# Begin of configuration file for and created by Tambrilo 0.99\xE1 on 1-6-2024.";
        lines[1] = root_.string();
        lines[2] = (root_ / "keys").string();
        lines[3] = root_.string();
        lines[4] = "ALL";
        lines[5] = "pgp_double";
        lines[22] = "COLOR";
        lines[23] =
            "# End of configuration file, blank lines are intended for future enhancements.";
        std::ofstream config(root_ / "TAMBRILO.CFG", std::ios::binary);
        for (const std::string& line : lines) {
            config << line << "\r\n";
        }
    }
    ~ScratchShell() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
};

class PtySession {
  public:
    PtySession(const std::filesystem::path& program, const std::vector<std::string>& env) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        std::vector<std::string> argvStore{program.string()};
        std::vector<std::string> envStore = env;
        envStore.push_back("TERM=xterm-256color");
        envStore.push_back("LANG=C.UTF-8");
        envStore.push_back("PATH=/usr/bin:/bin");
        // argv and envp point into the two stores, which must not change before execve. The child
        // gets just this environment, nothing of the benchmark's own.
        std::vector<char*> argv{argvStore[0].data(), nullptr};
        std::vector<char*> envp;
        for (std::string& e : envStore) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        const std::string dir = program.parent_path().string();
        // Taken before the fork, so times measured from it include creating the process and
        // loading the program.
        started_ = Clock::now();
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) {
            throw std::runtime_error("forkpty failed");
        }
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) {
                _exit(126);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtySession() {
        if (pid_ > 0) {
            // waitpid reaps the killed child, so that repeated runs leave no zombies.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
    }
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    Clock::time_point started() const { return started_; }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }
    void send(const std::string& bytes) {
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot write to the terminal");
        }
    }

    // Reads until `text` appears after offset `from`; the time of that read.
    Clock::time_point waitFor(const std::string& text, std::size_t from = 0,
                              int timeoutMs = 10000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The buffer is searched before any read, so text already past `from` returns at once with
        // the time of the latest read. Searching from `from` each time also finds text split
        // between two reads.
        while (output_.find(text, from) == std::string::npos) {
            if (Clock::now() > deadline) {
                throw std::runtime_error(
                    "timed out waiting for " + text + "; the output ended in: " +
                    visible(output_.substr(output_.size() -
                                           std::min<std::size_t>(output_.size(), 600))));
            }
            readOnce(20);
        }
        return lastRead_;
    }
    // Reads until nothing came for `gapMs`; the time of the last read that brought bytes.
    Clock::time_point waitQuiet(int gapMs) {
        for (;;) {
            // Each read restarts the gap: with gapMs 150 and bytes at 100 and 180 ms, this returns
            // at about 330 ms but reports 180, keeping the wait out of the result.
            if (!readOnce(gapMs)) {
                return lastRead_;
            }
        }
    }

  private:
    static std::string visible(const std::string& bytes) {
        std::string out;
        for (const char c : bytes) {
            // Shown as text, an escape cannot move the cursor or change colours when the error
            // message is printed.
            out += c == '\033' ? std::string("\\e") : std::string(1, c);
        }
        return out;
    }
    // False means no bytes came: the timeout passed, poll failed, or read met the end or an error.
    // lastRead_ then keeps its value.
    bool readOnce(int timeoutMs) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            return false;
        }
        char buffer[65536];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        lastRead_ = Clock::now();
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    Clock::time_point started_;
    Clock::time_point lastRead_;
    std::string output_;
};

// Median, minimum and maximum of the samples, printed as one line.
inline void report(const char* what, std::vector<double> samples, const char* unit) {
    std::sort(samples.begin(), samples.end());
    // For an even count this is the upper of the two middle values: 20 samples give index 10, the
    // 11th smallest. At least one sample is needed.
    const double median = samples[samples.size() / 2];
    std::printf("%-48s median %8.2f %s  min %8.2f  max %8.2f  (n=%zu)\n", what, median, unit,
                samples.front(), samples.back(), samples.size());
}

}  // namespace bench
