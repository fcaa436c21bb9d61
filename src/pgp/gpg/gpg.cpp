#include "pgp/gpg/gpg.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "os/program_search.h"
#include "os/unique_fd.h"
#include "os/write_all.h"
#include "pgp/base/interrupt.h"

namespace pgp {

namespace {

constexpr int kStatusFd = 3;
constexpr int kCommandFd = 4;

// What the child needs to run gpg, all made before it starts: it shares
// pgp's memory until it runs gpg (vfork, so that none of pgp's pages are
// copied for it), and may make only system calls meanwhile.
struct ChildPlan {
    std::string program;  // gpg's path; empty: "gpg", searched for by execvp
    std::vector<char*> argv;
    std::vector<std::string> environment;
    std::vector<char*> envp;
    sigset_t mask{};  // pgp's own signal mask, which gpg starts with
};

// Where PATH finds gpg; looked for once for each PATH.
const std::string& gpgProgram() {
    static std::string searched = "\n";  // no PATH is that
    static std::string program;
    const char* set = std::getenv("PATH");
    const std::string path = set != nullptr ? set : "/bin:/usr/bin";
    if (path != searched) {
        searched = path;
        const std::string dir = os::findInSearchPath(path, "gpg");
        program = dir.empty() ? "" : dir + "/gpg";
    }
    return program;
}

// pgp's environment with gpg's home and a UTF-8 locale of its own.
std::vector<std::string> childEnvironment(const std::string& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("GNUPGHOME=") && !entry.starts_with("LC_ALL=")) {
            env.emplace_back(entry);
        }
    }
    env.push_back("GNUPGHOME=" + home);
    env.emplace_back("LC_ALL=C.UTF-8");
    return env;
}

std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> p;
    p.reserve(strings.size() + 1);
    for (const auto& s : strings) {
        p.push_back(const_cast<char*>(s.c_str()));
    }
    p.push_back(nullptr);
    return p;
}

[[noreturn]] void execChild(pid_t parent, const ChildPlan& plan, int in, int out, int err,
                            int status, int command) {
    // gpg ends with pgp, however pgp ends: killed outright, no handler of
    // ours can stop it, and it would go on working for nothing (decrypting
    // into a file without a name, holding the kept home). A pgp that ended
    // before the request was made is seen by the parent having changed.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
        ::_exit(127);
    }
    // dup2 onto the fixed numbers; each source is moved above them first.
    int sources[] = {in, out, err, status, command};
    int moved[5];
    for (int i = 0; i < 5; ++i) {
        moved[i] = ::fcntl(sources[i], F_DUPFD, 10);
    }
    for (int i = 0; i < 5; ++i) {
        ::dup2(moved[i], i);
    }
    ::closefrom(5);
    // pgp's handlers would act on pgp's memory: gpg starts with none of them.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        ::sigaction(sig, &byDefault, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &plan.mask, nullptr);
    if (plan.program.empty()) {
        ::execvpe("gpg", plan.argv.data(), plan.envp.data());
    } else {
        ::execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
    }
    ::_exit(127);
}

// Starts gpg; its process id, or -1. No signal reaches pgp's handlers
// until the child runs gpg or has ended, and the child is the running one
// before any does.
pid_t startChild(ChildPlan& plan, int in, int out, int err, int status, int command) {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, &plan.mask);
    const pid_t parent = ::getpid();
    const pid_t pid = ::vfork();
    if (pid == 0) {
        execChild(parent, plan, in, out, err, status, command);
    }
    if (pid > 0) {
        setRunningChild(pid);
    }
    ::sigprocmask(SIG_SETMASK, &plan.mask, nullptr);
    return pid;
}

// The parent's ends of one run's descriptors, and what is done with them.
class Exchange {
  public:
    Exchange(const GpgJob& job, const std::string& data, GpgOutcome& outcome, pid_t pid)
        : job_(job), input_(data), out_(outcome), pid_(pid) {
        handlers_ = job.handlers;
        handlers_.insert(handlers_.begin(), &common_);
    }
    os::UniqueFd status, errors, output, input, command;

    void loop();
    void finish() { out_.status = common_.result(); }

  private:
    static constexpr int kWatched = 4;
    int watched(pollfd (&fds)[kWatched], os::UniqueFd* (&owners)[kWatched]);
    void serve(os::UniqueFd& fd);
    void onStatus(std::string_view got);
    void onQuestion(const StatusLine& line);
    void onOutput(std::string_view got);
    void feed();
    void stop() { ::kill(pid_, SIGTERM); }

    const GpgJob& job_;
    const std::string& input_;
    GpgOutcome& out_;
    pid_t pid_;
    RunStatusHandler common_;
    std::vector<StatusHandler*> handlers_;
    std::string pending_;
    size_t fed_ = 0;
    std::array<char, 65536> buffer_{};
};

void Exchange::onQuestion(const StatusLine& line) {
    std::optional<SecretString> reply;
    if (job_.answer && out_.unexpected.empty()) {
        reply = job_.answer(line, common_.result());
    }
    if (!reply) {
        if (out_.unexpected.empty()) {
            out_.unexpected = line.arg(0);
        }
        stop();
        command.reset();
        return;
    }
    SecretString sent = std::move(*reply);  // wiped when it goes
    sent.push_back('\n');
    if (command && !os::writeAll(command.get(), sent.view())) {
        command.reset();
    }
}

void Exchange::onStatus(std::string_view got) {
    pending_.append(got);
    size_t start = 0, eol;
    while ((eol = pending_.find('\n', start)) != std::string::npos) {
        auto line = parseStatusLine(std::string_view(pending_).substr(start, eol - start));
        start = eol + 1;
        if (!line) {
            continue;
        }
        for (auto* h : handlers_) {
            h->take(*line);
        }
        if (isQuestion(line->status)) {
            onQuestion(*line);
        }
    }
    pending_.erase(0, start);
}

void Exchange::onOutput(std::string_view got) {
    if (!job_.sink) {
        out_.output.append(got);
    } else if (!out_.sinkFailed && !job_.sink(got)) {
        out_.sinkFailed = true;
        stop();
    }
}

void Exchange::feed() {
    const std::string& data = input_;
    if (fed_ >= data.size()) {
        input.reset();
        return;
    }
    ssize_t w = ::write(input.get(), data.data() + fed_, data.size() - fed_);
    if (w > 0) {
        fed_ += static_cast<size_t>(w);
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) {
        fed_ = data.size();
    }
    if (fed_ >= data.size()) {
        input.reset();
    }
}

// The open descriptors, each with what poll waits for on it; the number of
// them in `fds` and `owners`.
int Exchange::watched(pollfd (&fds)[kWatched], os::UniqueFd* (&owners)[kWatched]) {
    int n = 0;
    for (auto [fd, events] : {std::pair{&status, POLLIN}, std::pair{&errors, POLLIN},
                              std::pair{&output, POLLIN}, std::pair{&input, POLLOUT}}) {
        if (*fd) {
            fds[n] = {fd->get(), static_cast<short>(events), 0};
            owners[n++] = fd;
        }
    }
    return n;
}

// One descriptor that poll found ready: input is fed, the rest read and
// handed on; an end or an error closes it.
void Exchange::serve(os::UniqueFd& fd) {
    if (&fd == &input) {
        feed();
        return;
    }
    ssize_t r = ::read(fd.get(), buffer_.data(), buffer_.size());
    if (r < 0 && errno == EINTR) {
        return;
    }
    if (r <= 0) {
        fd.reset();
        return;
    }
    std::string_view got(buffer_.data(), static_cast<size_t>(r));
    if (&fd == &output) {
        onOutput(got);
    } else if (&fd == &status) {
        onStatus(got);
    } else if (std::getenv("TAMBRILO_PGP_DEBUG") != nullptr) {
        (void)os::writeAll(2, got);  // gpg's own messages, for debugging only
    }
}

void Exchange::loop() {
    while (status || errors || output) {
        pollfd fds[kWatched];
        os::UniqueFd* owners[kWatched];
        const int n = watched(fds, owners);
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // In order: the status lines that announce data reach the handlers first.
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents != 0) {
                serve(*owners[i]);
            }
        }
    }
}

// The pipes of one run; output and input only when gpg's are not given.
struct RunPipes {
    std::optional<os::PipePair> status, command, errors, output, input;

    bool open(bool capture, bool feed) {
        status = os::openPipe(), command = os::openPipe(), errors = os::openPipe();
        if (capture) {
            output = os::openPipe();
        }
        if (feed) {
            input = os::openPipe();
        }
        return status && command && errors && (!capture || output) && (!feed || input);
    }
};

std::vector<std::string> gpgArgv(const std::vector<std::string>& common, const GpgJob& job) {
    std::vector<std::string> argv{"gpg", "--status-fd", std::to_string(kStatusFd), "--command-fd",
                                  std::to_string(kCommandFd)};
    argv.insert(argv.end(), common.begin(), common.end());
    argv.insert(argv.end(), job.args.begin(), job.args.end());
    return argv;
}

// The parent's ends go to the exchange; the child's ends are closed here,
// so that each pipe ends when gpg does.
void hand(RunPipes& pipes, Exchange& exchange) {
    exchange.status = std::move(pipes.status->read);
    exchange.errors = std::move(pipes.errors->read);
    exchange.command = std::move(pipes.command->write);
    if (pipes.output) {
        exchange.output = std::move(pipes.output->read);
    }
    if (pipes.input) {
        exchange.input = std::move(pipes.input->write);
        ::fcntl(exchange.input.get(), F_SETFL, O_NONBLOCK);
    }
    for (auto* pipe : {&pipes.status, &pipes.command, &pipes.errors, &pipes.output, &pipes.input}) {
        pipe->reset();
    }
}

// The wait status of the child once it has ended.
int waitForEnd(pid_t pid) {
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    return wstatus;
}

// gpg's exit code: 128 + the signal that ended it, 130 when pgp was
// interrupted meanwhile.
int exitCodeOf(int wstatus) {
    if (interrupted()) {
        return 130;
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

}  // namespace

Gpg::Gpg(std::string home, std::vector<std::string> commonArgs)
    : home_(std::move(home)), common_(std::move(commonArgs)) {}

GpgOutcome Gpg::run(const GpgJob& job) const {
    GpgOutcome outcome;
    if (interrupted()) {
        return outcome;
    }
    const bool capture = job.outputFd < 0;
    // Without input gpg reads an empty pipe (not /dev/null, which a
    // confined user may be unable to open).
    static const std::string kNothing;
    const std::string& fed = job.input != nullptr ? *job.input : kNothing;
    const bool feed = job.inputFd < 0;
    RunPipes pipes;
    if (!pipes.open(capture, feed)) {
        return outcome;
    }
    const int childIn = feed ? pipes.input->read.get() : job.inputFd;
    const int childOut = capture ? pipes.output->write.get() : job.outputFd;
    const std::vector<std::string> argv = gpgArgv(common_, job);
    ChildPlan plan{gpgProgram(), pointers(argv), childEnvironment(home_), {}, {}};
    plan.envp = pointers(plan.environment);
    const pid_t pid = startChild(plan, childIn, childOut, pipes.errors->write.get(),
                                 pipes.status->write.get(), pipes.command->read.get());
    if (pid < 0) {
        return outcome;
    }
    outcome.started = true;
    Exchange exchange(job, fed, outcome, pid);
    hand(pipes, exchange);
    exchange.loop();
    exchange.input.reset();
    exchange.command.reset();
    exchange.finish();
    const int wstatus = waitForEnd(pid);
    setRunningChild(0);
    outcome.exitCode = exitCodeOf(wstatus);
    return outcome;
}

}  // namespace pgp
