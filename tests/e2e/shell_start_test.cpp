// The shell's start and end in a real terminal: the greeting, the bars, the
// set-up warning, the About box, Alt-X, signals and unusable terminals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell_session.h"

namespace {

using e2e::AboutTitle;
using e2e::MenuBarText;
using harness::Key;
using Clock = std::chrono::steady_clock;

std::string Trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

class ShellStart : public e2e::ShellSession {};

TEST_F(ShellStart, GreetingStaysAboutTwoAndAHalfSecondsOverTheBars) {
    ConfigureDouble();
    Launch();
    ASSERT_TRUE(term_->waitForText(AboutTitle));
    const auto shown = Clock::now();
    EXPECT_TRUE(term_->contains("Tambrilo Version 1.00α"));
    EXPECT_TRUE(term_->contains("An user-friendly shell for PGP v2.xx"));
    EXPECT_EQ(term_->row(0), std::string("  ") + MenuBarText);
    EXPECT_TRUE(term_->row(24).find("Alt-X Exit") != std::string::npos) << term_->dump();
    EXPECT_TRUE(term_->row(24).find("F10 Menu") != std::string::npos);
    ASSERT_TRUE(term_->waitForTextGone(AboutTitle));
    const auto gone = Clock::now();
    EXPECT_GE(gone - shown, std::chrono::milliseconds(2300));
    EXPECT_TRUE(term_->contains(MenuBarText));
    EXPECT_FALSE(term_->contains("Warning"));
}

TEST_F(ShellStart, KeysTypedDuringTheGreetingAreHandledAfterIt) {
    ConfigureDouble();
    Launch();
    ASSERT_TRUE(term_->waitForText(AboutTitle));
    term_->alt('k');
    term_->pump(300);
    EXPECT_FALSE(term_->contains("Generate key pair"));  // not read yet
    ASSERT_TRUE(term_->waitForTextGone(AboutTitle));
    EXPECT_TRUE(term_->waitForText("Generate key pair"));
}

TEST_F(ShellStart, MissingKeyringsAreReportedBeforeTheGreeting) {
    ConfigureDouble(false);
    Launch();
    ASSERT_TRUE(term_->waitForText("Unable to find key files, please"));
    EXPECT_TRUE(term_->contains("Warning"));
    EXPECT_FALSE(term_->contains(AboutTitle));
    // The box's text, as wrapped inside it.
    std::string text;
    for (int y = 0; y < term_->rows(); ++y) {
        const std::string row = term_->row(y);
        const auto left = row.find("║");
        const auto right = row.rfind("║");
        if (left == std::string::npos || right == left)
            continue;
        const std::string inside = Trimmed(row.substr(left + 3, right - left - 3));
        if (!inside.empty() && inside.find("Ok") == std::string::npos &&
            inside.find("▀") == std::string::npos)
            text += (text.empty() ? "" : " ") + inside;
    }
    EXPECT_EQ(text,
              "Unable to find key files, please generate them by pressing Alt-G or setup your "
              "directory configuration.");
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForText(AboutTitle));
    EXPECT_FALSE(term_->contains("Unable to find key files"));
}

TEST_F(ShellStart, AboutIsModalAndItsOkClosesIt) {
    ConfigureDouble();
    Start();
    term_->alt('a');
    ASSERT_TRUE(term_->waitForText(AboutTitle));
    term_->pump(2800);  // longer than the greeting
    EXPECT_TRUE(term_->contains(AboutTitle));
    term_->press(Key::Enter);  // the focus is on Ok
    EXPECT_TRUE(term_->waitForTextGone(AboutTitle));
    EXPECT_TRUE(term_->running());
}

TEST_F(ShellStart, AltXEndsWithZeroAndTheTerminalRestored) {
    ConfigureDouble();
    Start();
    Quit();
}

TEST_F(ShellStart, FileExitEndsWithZero) {
    ConfigureDouble();
    Start();
    term_->press(Key::F10);
    term_->press(Key::Right);
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForText("Dosshell"));
    term_->type("x");
    ASSERT_TRUE(term_->waitForExit());
    EXPECT_TRUE(term_->exitedWith(0));
    ExpectRestored();
}

struct SignalCase {
    const char* what;
    int sig;
    void (*open)(harness::Terminal&);
    const char* shown;
};

TEST_F(ShellStart, TerminationSignalsRestoreTheTerminalAndEnd) {
    const SignalCase cases[] = {
        {"SIGTERM, menu open", SIGTERM, [](harness::Terminal& t) { t.alt('f'); }, "Dosshell"},
        {"SIGHUP, menu open", SIGHUP, [](harness::Terminal& t) { t.press(Key::F10); }, MenuBarText},
        {"SIGTERM, dialog open", SIGTERM, [](harness::Terminal& t) { t.alt('a'); }, AboutTitle},
        {"SIGHUP, dialog open", SIGHUP, [](harness::Terminal& t) { t.alt('a'); }, AboutTitle},
    };
    ConfigureDouble();
    for (const SignalCase& c : cases) {
        Launch();
        ASSERT_TRUE(WaitForShell()) << c.what;
        c.open(*term_);
        ASSERT_TRUE(term_->waitForText(c.shown)) << c.what;
        term_->pump(100);
        term_->signal(c.sig);
        ASSERT_TRUE(term_->waitForExit()) << c.what;
        EXPECT_FALSE(term_->exitedWith(0)) << c.what;
        ExpectRestored();
    }
}

// The whole output of a run that cannot start, as the terminal shows it.
void ExpectOneLineError(harness::Terminal& term, const char* cause) {
    ASSERT_TRUE(term.waitForExit());
    EXPECT_FALSE(term.exitedWith(0));
    std::vector<std::string> lines;
    for (int y = 0; y < term.rows(); ++y) {
        if (!term.row(y).empty())
            lines.push_back(term.row(y));
    }
    ASSERT_EQ(lines.size(), 1u) << term.dump();
    EXPECT_NE(lines[0].find(cause), std::string::npos) << lines[0];
    EXPECT_EQ(term.output().find("\033["), std::string::npos) << "the screen was touched";
}

TEST_F(ShellStart, UnsetOrUnknownTermGivesAOneLineError) {
    ConfigureDouble();
    {
        harness::Options unset;
        unset.unset = {"TERM"};
        Launch(unset);
        ExpectOneLineError(*term_, "TERM");
    }
    {
        harness::Options unknown;
        unknown.term = "no-such-terminal-type";
        Launch(unknown);
        ExpectOneLineError(*term_, "no-such-terminal-type");
    }
}

// Runs the shell without a terminal: stdin from /dev/null, stdout and stderr
// to pipes. Returns the exit status; `err` gets standard error.
int RunWithoutTerminal(const std::string& program, std::string& out, std::string& err) {
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    std::vector<std::string> entries{"TERM=xterm-256color"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = getenv(name))
            entries.push_back(std::string(name) + "=" + value);
    }
    std::vector<char*> env;
    for (std::string& entry : entries)
        env.push_back(entry.data());
    env.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    auto drain = [](int fd, std::string& into) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            into.append(buffer, static_cast<std::size_t>(n));
        close(fd);
    };
    drain(outPipe[0], out);
    drain(errPipe[0], err);
    int status = -1;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    return status;
}

TEST_F(ShellStart, NoTerminalGivesAOneLineError) {
    ConfigureDouble();
    std::string out;
    std::string err;
    const int status = RunWithoutTerminal(dir_.program("tambrilo").string(), out, err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_EQ(out, "");
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find("not a terminal"), std::string::npos) << err;
}

TEST_F(ShellStart, ArgumentsChangeNothing) {
    ConfigureDouble();
    // Words that are not options, a lone "-" and whatever follows "--".
    LaunchProgram(dir_.program("tambrilo"), {"x", "-", "--", "--help", "-kg"});
    ASSERT_TRUE(WaitForShell());
    term_->alt('x');
    ASSERT_TRUE(term_->waitForExit());
    EXPECT_TRUE(term_->exitedWith(0));
}

}  // namespace
