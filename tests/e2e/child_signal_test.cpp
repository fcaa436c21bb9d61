// SIGTERM and SIGHUP to the shell while a program it started runs: the
// program is stopped first (pgp in turn stops gpg and its agent), the
// terminal is given back, the shell ends by the signal, nothing is left.

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "keys_real_session.h"
#include "os/child_watch.h"
#include "shell_session.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Process {
    pid_t pid;
    pid_t parent;
    std::string program;  // what /proc/PID/exe names
    std::string commandLine;
};

// Every running (not defunct) process that can be read.
std::vector<Process> processes() {
    std::vector<Process> found;
    std::error_code listing;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", listing)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size() || stat[close + 2] == 'Z') {
            continue;
        }
        Process p{std::stoi(name), std::atoi(stat.c_str() + close + 4), {}, {}};
        std::error_code error;
        p.program = std::filesystem::read_symlink(entry.path() / "exe", error).string();
        std::getline(std::ifstream(entry.path() / "cmdline"), p.commandLine, '\x01');
        for (char& c : p.commandLine) {
            c = c == '\0' ? ' ' : c;
        }
        found.push_back(p);
    }
    return found;
}

std::string describe(const std::vector<Process>& processes) {
    std::string text;
    for (const Process& p : processes) {
        text += std::to_string(p.pid) + ": " + p.commandLine + "\n";
    }
    return text;
}

// The pgp of the test directory and every process whose command line names
// `homes`, where pgp makes its GnuPG homes (gpg and its agent).
std::vector<Process> pgpAndItsGnuPg(const std::string& pgp, const std::string& homes) {
    std::vector<Process> found;
    for (const Process& p : processes()) {
        if (p.program.rfind(pgp, 0) == 0 || p.commandLine.find(homes + "/") != std::string::npos) {
            found.push_back(p);
        }
    }
    return found;
}

template <typename Condition>
bool holdsWithin(Clock::duration limit, Condition holds) {
    const auto end = Clock::now() + limit;
    while (!holds()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

pid_t childOf(pid_t parent, const std::string& program) {
    for (const Process& p : processes()) {
        if (p.parent == parent && (program.empty() || p.program == program)) {
            return p.pid;
        }
    }
    return -1;
}

// The shell started from a plain sh that stays, as from a login shell, and
// that reports how the shell ended. Started directly, the shell would lead
// the terminal's session, and its end would hang the terminal up and so end
// whatever it left behind.
template <typename Session>
class UnderSh : public Session {
  protected:
    void launchUnderSh() {
        this->launchProgram("/bin/sh", {"-c", "\"$0\"; echo \"shell ended $?\"; exec sleep 10",
                                        this->dir.program("tambrilo").string()});
        ASSERT_TRUE(holdsWithin(std::chrono::seconds(5), [&] { return shell() > 0; }));
    }
    pid_t shell() const {
        return childOf(this->term->pid(), this->dir.program("tambrilo").string());
    }
    // Sends `sig` to the shell and waits for it to end by it; returns how
    // long that took.
    Clock::duration endShellBy(int sig) {
        const auto sent = Clock::now();
        kill(shell(), sig);
        EXPECT_TRUE(this->term->waitForText("shell ended " + std::to_string(128 + sig)));
        return Clock::now() - sent;
    }
};

class PassPhraseAsked : public UnderSh<e2e::KeysRealSession> {
  protected:
    void SetUp() override {
        KeysRealSession::SetUp();
        if (IsSkipped()) {
            return;
        }
        std::filesystem::create_directory(homes());
        env = {"TMPDIR=" + homes()};
        dir.write("work/letter.txt", "the keys are under the mat\n");
        int status = -1;
        gpg("--pinentry-mode loopback --passphrase 'shared secret' --symmetric -o " + workPath() +
                "/letter.pgp " + workPath() + "/letter.txt",
            &status);
        ASSERT_EQ(status, 0) << "gpg could not encrypt the letter";
    }
    std::string homes() const { return path("homes"); }
    std::vector<Process> left() const { return pgpAndItsGnuPg(dir.program("pgp"), homes()); }

    // The shell started, the letter being decrypted, pgp waiting at gpg's
    // question for the pass phrase.
    void askForThePassPhrase() {
        launchUnderSh();
        ASSERT_TRUE(term->waitForText("Unable to find key files"));
        term->press(harness::Key::Enter);
        ASSERT_TRUE(waitForShell());
        action("letter.pgp", 'd', "Decryption options for");
        term->press(harness::Key::Tab);
        term->press(harness::Key::Tab);
        term->press(harness::Key::Enter);
        ASSERT_TRUE(term->waitForText("pass phrase", 20000));
        term->pump(200);
    }
};

TEST_F(PassPhraseAsked, EndingSignalStopsPgpAndGnuPGFirst) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        askForThePassPhrase();
        const std::vector<Process> running = left();
        ASSERT_GE(running.size(), 3u) << "no pgp, gpg and agent to stop:\n"
                                      << describe(processes());
        // pgp ends on the signal; it is not killed for taking too long.
        EXPECT_LT(endShellBy(sig), std::chrono::seconds(os::kChildGraceSeconds));
        expectRestored();
        EXPECT_TRUE(holdsWithin(std::chrono::seconds(1), [&] { return left().empty(); }))
            << "before the signal:\n"
            << describe(running) << "left:\n"
            << describe(left());
        // The home pgp keeps for the key directory between commands may stay;
        // the command's own home must not.
        for (const auto& entry : std::filesystem::directory_iterator(homes())) {
            EXPECT_EQ(entry.path().filename().string().rfind("tambrilo-pgp", 0), 0u)
                << "a GnuPG home is left: " << entry.path();
        }
    }
}

struct EditorCase {
    int sig;
    const char* answer;  // the editor's trap action for the signal, "" to ignore it
};

class EditorRuns : public UnderSh<e2e::ShellSession> {};

// A child that ignores the signal is killed once the grace period is over.
TEST_F(EditorRuns, EndingSignalEndsItOrKillsItLater) {
    const EditorCase cases[] = {{SIGTERM, ""}, {SIGHUP, ""}, {SIGTERM, "exit 1"}};
    makeKeyDir("keys");
    env = {"SHELL=/bin/sh"};
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + ", answered by '" + c.answer + "'");
        tambrilo::TSettings settings = doubleSettings();
        settings.ExternalProgramData.MessageEditorCmd =
            std::string("trap '") + c.answer + "' TERM HUP; echo editor-ready; read answer";
        writeConfig(settings);
        launchUnderSh();
        ASSERT_TRUE(waitForShell());
        term->alt('m');
        ASSERT_TRUE(term->waitForText("editor-ready"));
        const pid_t editor = childOf(shell(), "");
        ASSERT_GT(editor, 0);
        const Clock::duration took = endShellBy(c.sig);
        const auto grace = std::chrono::seconds(*c.answer == '\0' ? os::kChildGraceSeconds : 0);
        EXPECT_GE(took, grace);
        EXPECT_LT(took, grace + std::chrono::seconds(2));
        EXPECT_FALSE(kill(editor, 0) == 0 || errno != ESRCH) << "the editor is still there";
        expectRestored();
    }
}

}  // namespace
