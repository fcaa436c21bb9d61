// The shell's start and end in a real terminal: the greeting, the bars, the
// set-up warning, the About box, Alt-X, signals and unusable terminals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell_session.h"

namespace {

using e2e::kAboutTitle;
using e2e::kMenuBarText;
using harness::Key;
using Clock = std::chrono::steady_clock;

// Also handles a string of spaces: find_last_not_of gives npos, npos + 1 wraps to 0, and the first
// erase empties it. "  Ok " becomes "  Ok", then "Ok".
std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

class ShellStart : public e2e::ShellSession {};

// Uses launch and not start, because start would wait the greeting out before it could be timed.
TEST_F(ShellStart, GreetingStaysAboutTwoAndAHalfSecondsOverTheBars) {
    configureDouble();
    launch();
    ASSERT_TRUE(term->waitForText(kAboutTitle));
    const auto shown = Clock::now();
    EXPECT_TRUE(term->contains("Tambrilo Version 1.00α"));
    EXPECT_TRUE(term->contains("An user-friendly shell for PGP v2.xx"));
    EXPECT_EQ(term->row(0), std::string("  ") + kMenuBarText);
    EXPECT_TRUE(term->row(24).find("Alt-X Exit") != std::string::npos) << term->dump();
    EXPECT_TRUE(term->row(24).find("F10 Menu") != std::string::npos);
    ASSERT_TRUE(term->waitForTextGone(kAboutTitle));
    const auto gone = Clock::now();
    // The clock starts only when the test notices the title, a little after it was drawn, so the
    // bound lies below the nominal two and a half seconds.
    EXPECT_GE(gone - shown, std::chrono::milliseconds(2300));
    EXPECT_TRUE(term->contains(kMenuBarText));
    EXPECT_FALSE(term->contains("Warning"));
}

// Alt-K is sent while the greeting is up. The menu must stay closed for now and open once the
// title has gone, which shows that the key was kept and not dropped.
TEST_F(ShellStart, KeysTypedDuringTheGreetingAreHandledAfterIt) {
    configureDouble();
    launch();
    ASSERT_TRUE(term->waitForText(kAboutTitle));
    term->alt('k');
    term->pump(300);
    EXPECT_FALSE(term->contains("Generate key pair"));  // not read yet
    ASSERT_TRUE(term->waitForTextGone(kAboutTitle));
    EXPECT_TRUE(term->waitForText("Generate key pair"));
}

// The warning comes first and holds the greeting back until it is answered, so the title must be
// absent before Enter and present after it.
TEST_F(ShellStart, MissingKeyringsAreReportedBeforeTheGreeting) {
    configureDouble(false);
    launch();
    ASSERT_TRUE(term->waitForText("Unable to find key files, please"));
    EXPECT_TRUE(term->contains("Warning"));
    EXPECT_FALSE(term->contains(kAboutTitle));
    // The box's text, as wrapped inside it.
    std::string text;
    for (int y = 0; y < term->rows(); ++y) {
        const std::string row = term->row(y);
        const auto left = row.find("║");
        const auto right = row.rfind("║");
        if (left == std::string::npos || right == left) {
            // Only rows with two separate frame bars belong to the box's inside; rows with none,
            // or with a single bar, are passed over.
            continue;
        }
        // The bar takes three bytes in UTF-8, and find counts bytes. In "║ Ok ║" left is 0 and
        // right is 7, so four bytes from position 3 give " Ok ".
        const std::string inside = trimmed(row.substr(left + 3, right - left - 3));
        // Blank rows and the rows of the button and its shadow are left out, so that just the
        // message remains.
        if (!inside.empty() && inside.find("Ok") == std::string::npos &&
            inside.find("▀") == std::string::npos) {
            // Wrapped lines are joined by one space, which makes the comparison independent of
            // where the box breaks them.
            text += (text.empty() ? "" : " ") + inside;
        }
    }
    EXPECT_EQ(text,
              "Unable to find key files, please generate them by pressing Alt-G or setup your "
              "directory configuration.");
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText(kAboutTitle));
    EXPECT_FALSE(term->contains("Unable to find key files"));
}

// A GnuPG user's first start: no configuration file, no ~/.pgp, a key that
// gpg made in ~/.gnupg. The shell takes the home, warns of nothing, says so
// in the greeting and on the status line, and neither writes into the home
// nor makes ~/.pgp.
TEST_F(ShellStart, FirstStartOnAGnupgHomeWithKeysSaysSoAndTouchesNothing) {
    const std::string home = path("home");
    const std::string gnupg = home + "/.gnupg";
    std::filesystem::create_directories(gnupg);
    // gpg expects its home to be closed to other users and warns about looser permissions.
    std::filesystem::permissions(gnupg, std::filesystem::perms::owner_all);
    // Batch mode, loopback and an empty pass phrase let gpg make the key without asking anything.
    const std::string gpg = "GNUPGHOME='" + gnupg +
                            "' gpg --batch --passphrase '' "
                            "--pinentry-mode loopback --quick-gen-key 'Gnu User <gnu@example.org>' "
                            "ed25519 default 0 2>/dev/null";
    const int made = std::system(gpg.c_str());
    // Key generation starts an agent for this home. It is stopped before the result is checked, so
    // it does not stay behind even when gpg failed.
    std::system(("GNUPGHOME='" + gnupg + "' gpgconf --kill all 2>/dev/null").c_str());
    ASSERT_EQ(made, 0);
    // Taken after gpg has finished and before the shell starts, so a later difference can only
    // come from the shell's run.
    const auto keyboxBefore = std::filesystem::last_write_time(gnupg + "/pubring.kbx");
    const auto sizeBefore = std::filesystem::file_size(gnupg + "/pubring.kbx");

    // HOME points at the prepared directory, and the two variables are removed so that the
    // tester's own settings cannot lead the shell to other keys.
    launch({.env = {"HOME=" + home}, .unset = {"GNUPGHOME", "PGPPATH"}});
    ASSERT_TRUE(term->waitForText(kAboutTitle));
    EXPECT_TRUE(term->contains("Keys:               your GnuPG keys in ~/.gnupg")) << term->dump();
    ASSERT_TRUE(term->waitForTextGone(kAboutTitle));
    EXPECT_NE(term->row(24).find("your GnuPG keys in ~/.gnupg"), std::string::npos) << term->dump();
    EXPECT_FALSE(term->contains("Warning"));
    quit();
    // Checked after quit, so that anything written on the way out would be noticed too.
    EXPECT_FALSE(std::filesystem::exists(home + "/.pgp"));
    EXPECT_EQ(std::filesystem::last_write_time(gnupg + "/pubring.kbx"), keyboxBefore);
    EXPECT_EQ(std::filesystem::file_size(gnupg + "/pubring.kbx"), sizeBefore);
}

// start() has already seen the greeting disappear, so the title that appears after Alt-A is the
// About box itself.
TEST_F(ShellStart, AboutIsModalAndItsOkClosesIt) {
    configureDouble();
    start();
    term->alt('a');
    ASSERT_TRUE(term->waitForText(kAboutTitle));
    term->pump(2800);  // longer than the greeting
    EXPECT_TRUE(term->contains(kAboutTitle));
    term->press(Key::Enter);  // the focus is on Ok
    EXPECT_TRUE(term->waitForTextGone(kAboutTitle));
    EXPECT_TRUE(term->running());
}

TEST_F(ShellStart, AltXEndsWithZeroAndTheTerminalRestored) {
    configureDouble();
    start();
    quit();
}

TEST_F(ShellStart, FileExitEndsWithZero) {
    configureDouble();
    start();
    // F10 enters the bar at its first entry, Right moves on to File and Enter opens it; in the
    // open menu the plain letter x chooses the item.
    term->press(Key::F10);
    term->press(Key::Right);
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText("Dosshell"));
    term->type("x");
    ASSERT_TRUE(term->waitForExit());
    EXPECT_TRUE(term->exitedWith(0));
    expectRestored();
}

// `open` is a plain function pointer, so the lambdas in the table must not capture anything; each
// gets the terminal as its argument.
struct SignalCase {
    const char* what;
    int sig;
    void (*open)(harness::Terminal&);
    const char* shown;
};

TEST_F(ShellStart, TerminationSignalsRestoreTheTerminalAndEnd) {
    const SignalCase cases[] = {
        {"SIGTERM, menu open", SIGTERM, [](harness::Terminal& t) { t.alt('f'); }, "Dosshell"},
        {"SIGHUP, menu open", SIGHUP, [](harness::Terminal& t) { t.press(Key::F10); },
         kMenuBarText},
        {"SIGTERM, dialog open", SIGTERM, [](harness::Terminal& t) { t.alt('a'); }, kAboutTitle},
        {"SIGHUP, dialog open", SIGHUP, [](harness::Terminal& t) { t.alt('a'); }, kAboutTitle},
    };
    configureDouble();
    for (const SignalCase& c : cases) {
        launch();
        ASSERT_TRUE(waitForShell()) << c.what;
        c.open(*term);
        ASSERT_TRUE(term->waitForText(c.shown)) << c.what;
        // The bar's text is on the screen even before F10, so that wait returns at once; the pause
        // gives the key time to take effect before the signal.
        term->pump(100);
        term->signal(c.sig);
        ASSERT_TRUE(term->waitForExit()) << c.what;
        // Holds for a non-zero exit code as well as for a death by the signal; the test demands
        // only that the end does not look like a normal one.
        EXPECT_FALSE(term->exitedWith(0)) << c.what;
        expectRestored();
    }
}

// The whole output of a run that cannot start, as the terminal shows it.
void expectOneLineError(harness::Terminal& term, const char* cause) {
    ASSERT_TRUE(term.waitForExit());
    EXPECT_FALSE(term.exitedWith(0));
    std::vector<std::string> lines;
    for (int y = 0; y < term.rows(); ++y) {
        // Counts rows of the screen, not newlines, so a message too long for one row would count
        // as two.
        if (!term.row(y).empty()) {
            lines.push_back(term.row(y));
        }
    }
    ASSERT_EQ(lines.size(), 1u) << term.dump();
    EXPECT_NE(lines[0].find(cause), std::string::npos) << lines[0];
    // Looks in the raw bytes for ESC [, which opens terminal control sequences; the rows alone
    // would not show that the screen had been switched or cleared.
    EXPECT_EQ(term.output().find("\033["), std::string::npos) << "the screen was touched";
}

TEST_F(ShellStart, UnsetOrUnknownTermGivesAOneLineError) {
    configureDouble();
    {
        harness::Options unset;
        unset.unset = {"TERM"};
        launch(unset);
        expectOneLineError(*term, "TERM");
    }
    {
        harness::Options unknown;
        unknown.term = "no-such-terminal-type";
        launch(unknown);
        expectOneLineError(*term, "no-such-terminal-type");
    }
}

// Runs the shell without a terminal: stdin from /dev/null, stdout and stderr
// to pipes. Returns the exit status; `err` gets standard error.
int runWithoutTerminal(const std::string& program, std::string& out, std::string& err) {
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        // -1 does not count as a normal exit under WIFEXITED, so the caller's assertion catches
        // this failure as well as a failed spawn.
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // The child gets just these entries and inherits nothing else. TERM is valid, so the error can
    // only be about the missing terminal; the sanitizers' options are passed on if set.
    std::vector<std::string> entries{"TERM=xterm-256color"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = getenv(name)) {
            entries.push_back(std::string(name) + "=" + value);
        }
    }
    std::vector<char*> env;
    for (std::string& entry : entries) {
        // These pointers lead into the strings of `entries`, which must not be changed or
        // destroyed before posix_spawn has been called.
        env.push_back(entry.data());
    }
    env.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write ends before reading: while one is open, read never
    // reports the end of the output and drain would hang.
    close(outPipe[1]);
    close(errPipe[1]);
    auto drain = [](int fd, std::string& into) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
        }
        close(fd);
    };
    drain(outPipe[0], out);
    drain(errPipe[0], err);
    int status = -1;
    // Without a child `pid` names no process to wait for, and `status` stays -1.
    if (spawned == 0) {
        waitpid(pid, &status, 0);
    }
    // This is the raw wait status, not the exit code: an exit with 1 arrives as 256 on Linux and
    // has to be unpacked with WEXITSTATUS.
    return status;
}

TEST_F(ShellStart, NoTerminalGivesAOneLineError) {
    configureDouble();
    std::string out;
    std::string err;
    const int status = runWithoutTerminal(dir.program("tambrilo").string(), out, err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_EQ(out, "");
    // Needed for the next check: on an empty string find gives npos and size() - 1 wraps to the
    // same value, so the two would compare equal.
    ASSERT_FALSE(err.empty());
    // The first newline must be the last byte, which means exactly one line, properly ended: for
    // "abc\n" both sides are 3.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find("not a terminal"), std::string::npos) << err;
}

TEST_F(ShellStart, ArgumentsChangeNothing) {
    configureDouble();
    // Words that are not options, a lone "-" and whatever follows "--".
    launchProgram(dir.program("tambrilo"), {"x", "-", "--", "--help", "-kg"});
    ASSERT_TRUE(waitForShell());
    term->alt('x');
    ASSERT_TRUE(term->waitForExit());
    EXPECT_TRUE(term->exitedWith(0));
}

}  // namespace
