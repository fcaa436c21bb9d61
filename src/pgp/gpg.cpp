/*
 * Runs gpg as a child process and talks to it over pipes. Gpg::run opens the pipes, forks, and
 * lets ExecChild put the child's ends on descriptors 0 to 4 before gpg starts. The parent then
 * polls: it feeds input, collects or passes on output, stores status lines and answers the
 * questions among them, until gpg's output, error and status pipes have closed. Then it waits for
 * the child and fills in the exit code. The find methods of GpgOutcome search the stored status
 * lines.
 */
#include "pgp/gpg.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pgp/interrupt.h"
#include "pgp/text.h"

namespace pgp {

namespace {

// These numbers are also the positions of `status` and `command` in the `sources` array of
// ExecChild; change them together.
constexpr int kStatusFd = 3;
constexpr int kCommandFd = 4;
constexpr std::string_view kStatusLead = "[GNUPG:] ";

// Has no destructor, so each way out of run must close the ends itself; -1 marks an end that is
// not open, which makes closing twice harmless.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void closeBoth() {
        if (read >= 0)
            ::close(read);
        if (write >= 0)
            ::close(write);
        read = write = -1;
    }
};

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

[[noreturn]] void ExecChild(const std::string& home, const std::vector<std::string>& argv, int in,
                            int out, int err, int status, int command) {
    // dup2 onto the fixed numbers; each source is above 4 or already in place.
    int sources[] = {in, out, err, status, command};
    // All five are first copied to numbers from 10 up, so that no dup2 below overwrites a source
    // still to be copied. The dup2 results lack the close-on-exec flag and stay open in gpg; the
    // copies are closed by closefrom.
    int moved[5];
    for (int i = 0; i < 5; ++i)
        moved[i] = ::fcntl(sources[i], F_DUPFD, 10);
    for (int i = 0; i < 5; ++i)
        ::dup2(moved[i], i);
    ::closefrom(5);
    ::setenv("GNUPGHOME", home.c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::signal(SIGPIPE, SIG_DFL);
    // execvp wants an array ending in a null pointer. The pointers refer to the strings in `argv`,
    // which must outlive the call. If gpg cannot be run, the child exits with 127, which the
    // parent sees as the exit code.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp("gpg", args.data());
    ::_exit(127);
}

}  // namespace

bool GpgOutcome::has(std::string_view keyword) const {
    return find(keyword).has_value();
}

// Compares the whole first field, so a longer keyword with the same start does not match.
// fields[0] is read unchecked, which relies on SplitFields giving at least one field.
std::optional<std::vector<std::string>> GpgOutcome::find(std::string_view keyword) const {
    for (const auto& line : status) {
        auto fields = SplitFields(line, ' ');
        if (fields[0] == keyword)
            return fields;
    }
    return std::nullopt;
}

// Keeps the order in which gpg sent the lines; the result is empty when none match.
std::vector<std::vector<std::string>> GpgOutcome::findAll(std::string_view keyword) const {
    std::vector<std::vector<std::string>> all;
    for (const auto& line : status) {
        auto fields = SplitFields(line, ' ');
        if (fields[0] == keyword)
            all.push_back(std::move(fields));
    }
    return all;
}

Gpg::Gpg(std::string home, std::vector<std::string> commonArgs)
    : home_(std::move(home)), common_(std::move(commonArgs)) {}

// A return before the fork leaves `started` false and the exit code at -1, so ok() is false.
GpgOutcome Gpg::run(const GpgJob& job) const {
    GpgOutcome outcome;
    if (Interrupted())
        return outcome;
    Pipe status, command, errors, output, input;
    // A descriptor given by the caller wins over `input` and over capturing, and is not closed
    // here. Pipes are made only for what remains.
    bool capture = job.outputFd < 0;
    bool feed = job.inputFd < 0 && job.input != nullptr;
    if (!status.open() || !command.open() || !errors.open() || (capture && !output.open()) ||
        (feed && !input.open())) {
        status.closeBoth(), command.closeBoth(), errors.closeBoth(), output.closeBoth(),
            input.closeBoth();
        return outcome;
    }
    int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // With neither a descriptor nor a string, gpg reads /dev/null and so sees the end of its input
    // at once.
    int childIn = feed ? input.read : (job.inputFd >= 0 ? job.inputFd : nullFd);
    int childOut = capture ? output.write : job.outputFd;

    std::vector<std::string> argv{"gpg", "--status-fd", std::to_string(kStatusFd), "--command-fd",
                                  std::to_string(kCommandFd)};
    // The job's arguments go last, so its command and file names follow the common options.
    argv.insert(argv.end(), common_.begin(), common_.end());
    argv.insert(argv.end(), job.args.begin(), job.args.end());

    pid_t pid = ::fork();
    if (pid == 0) {
        ExecChild(home_, argv, childIn, childOut, errors.write, status.write, command.read);
    }
    ::close(nullFd);
    // The parent must drop its copies of the child's ends: while it held a write end, the read end
    // would not report end of file after gpg exits, and the loop below would not finish.
    CloseFd(status.write), CloseFd(command.read), CloseFd(errors.write), CloseFd(output.write),
        CloseFd(input.read);
    if (pid < 0) {
        status.closeBoth(), command.closeBoth(), errors.closeBoth(), output.closeBoth(),
            input.closeBoth();
        return outcome;
    }
    outcome.started = true;
    SetRunningChild(pid);
    // A blocking write of a large input could stall while gpg itself waits for its output to be
    // read; neither side would then move.
    if (feed)
        ::fcntl(input.write, F_SETFL, O_NONBLOCK);

    std::string statusBuffer;
    size_t fed = 0;
    char buffer[65536];
    // The input pipe does not keep the loop going: gpg may finish without reading all of it.
    while (status.read >= 0 || errors.read >= 0 || output.read >= 0) {
        pollfd fds[4];
        int n = 0;
        // Points at the descriptor variables themselves, so closing one through its owner sets it
        // to -1 and drops it from the next round.
        int* owners[4];
        auto add = [&](int& fd, short events) {
            if (fd >= 0) {
                fds[n] = {fd, events, 0};
                owners[n++] = &fd;
            }
        };
        // Status comes first, so when both are ready in one round, the status lines are stored
        // before the sink gets the data.
        add(status.read, POLLIN);
        add(errors.read, POLLIN);
        add(output.read, POLLIN);
        add(input.write, POLLOUT);
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0)
                continue;
            int& fd = *owners[i];
            if (&fd == &input.write) {
                ssize_t w = ::write(fd, job.input->data() + fed, job.input->size() - fed);
                if (w > 0)
                    fed += static_cast<size_t>(w);
                // When gpg no longer takes input, the rest counts as fed. The pipe is closed and
                // the run goes on, so that gpg's status and exit code are still collected.
                if (w < 0 && errno != EAGAIN && errno != EINTR)
                    fed = job.input->size();
                if (fed >= job.input->size())
                    CloseFd(fd);
                continue;
            }
            ssize_t r = ::read(fd, buffer, sizeof buffer);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                CloseFd(fd);
                continue;
            }
            std::string_view got(buffer, static_cast<size_t>(r));
            if (&fd == &output.read) {
                if (!job.sink) {
                    outcome.output.append(got);
                } else if (!outcome.sinkFailed && !job.sink(got, outcome.status)) {
                    outcome.sinkFailed = true;
                    ::kill(pid, SIGTERM);
                }
            } else if (&fd == &status.read) {
                statusBuffer.append(got);
                size_t eol;
                // A read can end in the middle of a line; the unfinished tail stays in
                // statusBuffer until its newline arrives.
                while ((eol = statusBuffer.find('\n')) != std::string::npos) {
                    std::string line = statusBuffer.substr(0, eol);
                    statusBuffer.erase(0, eol + 1);
                    if (!StartsWith(line, kStatusLead))
                        continue;
                    line.erase(0, kStatusLead.size());
                    // Stored before the question is answered, so the callback finds the question
                    // itself as the last status line.
                    outcome.status.push_back(line);
                    // For "GET_HIDDEN passphrase.enter" fields[0] is the kind and fields[1] the
                    // keyword passed to the callback.
                    auto fields = SplitFields(line, ' ');
                    if (fields.size() < 2 || !StartsWith(fields[0], "GET_"))
                        continue;
                    std::optional<std::string> reply;
                    if (job.answer && outcome.unexpected.empty()) {
                        reply = job.answer(fields[0], fields[1], outcome.status);
                    }
                    if (!reply) {
                        // Keeps the first unanswered question; once it is set, the callback is not
                        // asked again and later questions also go without a reply.
                        if (outcome.unexpected.empty())
                            outcome.unexpected = fields[1];
                        ::kill(pid, SIGTERM);
                        CloseFd(command.write);
                        continue;
                    }
                    std::string sent = *reply + "\n";
                    if (command.write >= 0 &&
                        ::write(command.write, sent.data(), sent.size()) < 0) {
                        CloseFd(command.write);
                    }
                    std::fill(sent.begin(), sent.end(), '\0');
                }
            }
            // gpg's own messages are drained and dropped, or shown for debugging.
            if (&fd == &errors.read && std::getenv("TAMBRILO_PGP_DEBUG") != nullptr) {
                (void)!::write(2, got.data(), got.size());
            }
        }
    }
    // Both ends are closed before the wait, so a gpg still reading from either sees end of file
    // instead of blocking.
    CloseFd(input.write);
    CloseFd(command.write);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    SetRunningChild(0);
    // A child ended by a signal gives 128 plus its number, so SIGTERM (15) gives 143. An interrupt
    // of our own overrides either result with 130.
    outcome.exitCode = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (Interrupted())
        outcome.exitCode = 130;
    return outcome;
}

}  // namespace pgp
