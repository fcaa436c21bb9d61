// The runner with real children: the PGP test double in place of PGP.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "harness/pgp_double_log.h"
#include "run/arguments.h"
#include "run/program_runner.h"
#include "run/runner_fakes.h"
#include "run/shell_programs.h"

namespace tambrilo {
namespace {

using testing_support::RunnerFixture;
using testing_support::Steps;

// Variables of the double's that a test sets are taken away afterwards.
const char* const kDoubleVariables[] = {"PGP_DOUBLE_WAIT", "PGP_DOUBLE_MESS",
                                        "PGP_DOUBLE_INTERRUPT_PARENT", "PGP_DOUBLE_SIGNAL",
                                        "PGP_DOUBLE_EXIT"};

// Puts a copy of the double where the runner looks for pgp, so that RunPgp starts a real process
// whose arguments, directory, environment and signal state can be read back from the log. What the
// shell itself shows is gathered separately in steps.
class ChildRun : public ::testing::Test, public RunnerFixture {
  protected:
    ChildRun() : log_(root() + "/log") {
        std::filesystem::copy_file(harness::pgpDoublePath(), pgpDir() + "/pgp");
        setenv("PGP_DOUBLE_LOG", log_.c_str(), 1);
        setenv("HOME", "/home/some one", 1);
        // Differs from the keyring directory on purpose, so a test can tell the value given to the
        // child from the shell's own.
        setenv("PGPPATH", "/pgp path", 1);
    }
    ~ChildRun() override {
        unsetenv("PGP_DOUBLE_LOG");
        for (const char* name : kDoubleVariables) {
            unsetenv(name);
        }
    }

    std::vector<harness::PgpDoubleRun> runs() const { return harness::readPgpDoubleLog(log_); }
    // The lines the runner wrote, without the echoed line.
    Steps report() const {
        Steps lines;
        for (const std::string& step : steps) {
            if (step.rfind("line ", 0) == 0) {
                lines.push_back(step.substr(5));
            }
        }
        // The first line is the echoed command. The check for an empty list matters because
        // erasing from an empty vector is undefined.
        if (!lines.empty()) {
            lines.erase(lines.begin());
        }
        return lines;
    }

  private:
    std::string log_;
};

struct HostileCase {
    std::string file;
    std::string userId;
    std::vector<std::string> userIdWords;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.file);
}

class HostileNames : public ChildRun, public ::testing::WithParamInterface<HostileCase> {};

// Nothing but the double runs, it gets exactly the words, in the keyring
// directory, with the shell's environment (PGPPATH naming the keyring
// directory, for this run only) and default signal handling.
TEST_P(HostileNames, ReachPgpAsTheirWords) {
    const HostileCase& names = GetParam();
    const std::string file = root() + "/" + names.file;
    // Only the file name is quoted. The user id goes in as typed and is split by the argument
    // rules, so x;touch pwned becomes the two words x;touch and pwned.
    const std::string arguments = "-ea " + quoteFileName(file) + " " + names.userId;
    RunPgp(arguments);

    const auto recorded = runs();
    ASSERT_EQ(recorded.size(), 1u);
    std::vector<std::string> expected = {"-ea", file};
    expected.insert(expected.end(), names.userIdWords.begin(), names.userIdWords.end());
    EXPECT_EQ(recorded[0].args, expected);
    EXPECT_EQ(recorded[0].argv0, pgpDir() + "/pgp");
    EXPECT_EQ(recorded[0].cwd, keyringDir());
    EXPECT_EQ(recorded[0].home, "/home/some one");
    EXPECT_EQ(recorded[0].pgpPath, keyringDir());       // PGPPATH names the keyring directory
    EXPECT_STREQ(std::getenv("PGPPATH"), "/pgp path");  // and is the shell's own again after
    EXPECT_EQ(recorded[0].ignoredSignals, "");
    EXPECT_EQ(recorded[0].blockedSignals, "");
    // A shell in between would have run the touch in its own working directory. The child's is the
    // keyring directory, so both places are searched.
    EXPECT_FALSE(std::filesystem::exists(root() + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(keyringDir() + "/pwned"));
    // The echo comes fourth, after the three steps flush, leave and clear.
    EXPECT_EQ(steps.at(3), "line " + arguments);
    EXPECT_EQ(report(), Steps{"Press any key"});
}

// The names hold what a shell would act on: separators, substitutions, wildcards, quotes and
// newlines. In the back\slash row the escaped quotes of the user id arrive as literal quotes, not
// as grouping.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileNames,
    ::testing::Values(HostileCase{"plain.txt", "alice", {"alice"}},
                      HostileCase{"my letter.txt", "Alice Smith", {"Alice", "Smith"}},
                      HostileCase{"say \"hi\".txt", "\"Alice Smith\"", {"Alice Smith"}},
                      HostileCase{"a;touch pwned;b", "x;touch pwned", {"x;touch", "pwned"}},
                      HostileCase{"$(touch pwned)", "$(touch pwned)", {"$(touch", "pwned)"}},
                      HostileCase{"`touch pwned`", "`touch pwned`", {"`touch", "pwned`"}},
                      HostileCase{"*", "*", {"*"}}, HostileCase{"new\nline", "a\nb", {"a\nb"}},
                      HostileCase{"-leading", "-kr", {"-kr"}},
                      HostileCase{"back\\slash\\ \\\"end\\", "\\\"quoted\\\"", {"\"quoted\""}},
                      HostileCase{"tab\there", "'single' quotes", {"'single'", "quotes"}}));

// The swap mode selects how the child is started. Either way it must run in the keyring directory,
// and the shell must be back in its own directory afterwards.
TEST_F(ChildRun, RunsPgpInBothWays) {
    for (const std::uint16_t mode : {SwapNone, SwapDisk}) {
        Settings.SwapData.SwapMode = mode;
        RunPgp("-kg");
    }
    const auto recorded = runs();
    ASSERT_EQ(recorded.size(), 2u);
    for (const auto& run : recorded) {
        EXPECT_EQ(run.args, std::vector<std::string>{"-kg"});
        EXPECT_EQ(run.cwd, keyringDir());
    }
    EXPECT_EQ(testing_support::currentDir(), before());
}

// One way to spoil the installed double: breakIt gets its full path, and report lists the lines
// expected before the closing key prompts.
struct BrokenPgp {
    const char* name;
    std::uint16_t swapMode;
    void (*breakIt)(const std::string& pgp);
    Steps report;
};

void PrintTo(const BrokenPgp& c, std::ostream* out) {
    *out << c.name;
}

class BrokenPgpRun : public ChildRun, public ::testing::WithParamInterface<BrokenPgp> {};

void remove(const std::string& pgp) {
    std::filesystem::remove(pgp);
}
// The file is still found, but without an execute bit it cannot be started, which must be told
// apart from a missing one.
void notExecutable(const std::string& pgp) {
    chmod(pgp.c_str(), 0644);
}
void directory(const std::string& pgp) {
    std::filesystem::remove(pgp);
    std::filesystem::create_directory(pgp);
}
// The kernel refuses an executable text file without a #! line, but execvp and shells fall back to
// running it as a script. That would create pwned, which the test checks for.
void noInterpreterLine(const std::string& pgp) {
    std::filesystem::remove(pgp);
    std::ofstream(pgp) << "touch pwned\n";
    chmod(pgp.c_str(), 0755);
}
void directoryGone(const std::string& pgp) {
    std::filesystem::remove_all(std::filesystem::path(pgp).parent_path());
}

const std::string kNotFound = "pgp could not be found, please take a look at the Directories";

TEST_P(BrokenPgpRun, IsReportedAndTheShellCarriesOn) {
    Settings.SwapData.SwapMode = GetParam().swapMode;
    GetParam().breakIt(pgpDir() + "/pgp");
    RunPgp("-kg");
    Steps expected = GetParam().report;
    // A run that starts asks for one key press; a failed start asks for a second one after its
    // message.
    expected.insert(expected.end(), {"Press any key", "Press any key"});
    EXPECT_EQ(report(), expected);
    EXPECT_TRUE(runs().empty());
    EXPECT_FALSE(std::filesystem::exists(keyringDir() + "/pwned"));
    EXPECT_EQ(steps.back(), "redraw");
    EXPECT_EQ(testing_support::currentDir(), before());
}

// Not to be merged with the next constant, from which it differs in one word: the table expects
// this text when the file is missing and the other when its whole directory is.
const std::string kEnvironmnet =
    "submenu of the Options menu or set the PGPPATH environmnet variable.";
const std::string kEnvironment =
    "submenu of the Options menu or set the PGPPATH environment variable.";

// With SwapNone the Doserror line carries the reason itself, such as 5 or 11. With SwapAll that
// line shows 0, and the reason, if there is one, appears only in the text after it: a directory in
// place of pgp gives Doserror 0 and then 5.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenPgpRun,
    ::testing::Values(
        BrokenPgp{"MissingPlain", SwapNone, remove, {"Doserror 2", kNotFound, kEnvironmnet}},
        BrokenPgp{"MissingSpawned", SwapAll, remove, {"Doserror 0", kNotFound, kEnvironmnet}},
        BrokenPgp{
            "InMissingDirectory", SwapNone, directoryGone, {"Doserror 3", kNotFound, kEnvironment}},
        BrokenPgp{"NotExecutable", SwapNone, notExecutable, {"Doserror 5", "5"}},
        BrokenPgp{"ADirectory", SwapAll, directory, {"Doserror 0", "5"}},
        BrokenPgp{"NoInterpreterLine", SwapNone, noInterpreterLine, {"Doserror 11", "11"}}),
    [](const ::testing::TestParamInfo<BrokenPgp>& p) { return p.param.name; });

// A volatile sig_atomic_t is what a signal handler may portably write while the interrupted code
// reads it.
volatile std::sig_atomic_t interrupts = 0;
void countInterrupt(int) {
    interrupts = interrupts + 1;
}

// Ctrl-C and Ctrl-\ while the child runs are the child's; afterwards the
// shell's own handling is back.
TEST_F(ChildRun, InterruptsDuringTheRunAreNotTheShells) {
    // The struct keyword is needed because the function sigaction hides the type of the same name.
    struct sigaction counting {
    }, savedInt{}, savedQuit{};
    counting.sa_handler = countInterrupt;
    sigemptyset(&counting.sa_mask);
    sigaction(SIGINT, &counting, &savedInt);
    sigaction(SIGQUIT, &counting, &savedQuit);
    setenv("PGP_DOUBLE_INTERRUPT_PARENT", "1", 1);
    interrupts = 0;
    // The double signals its parent before it ends, so both signals have been sent by the time the
    // run returns. They count here only if the runner leaves this process's handlers in force
    // during the run.
    RunPgp("-kg");
    EXPECT_EQ(interrupts, 0);
    // Shows that the handler is installed again. Without this, a runner that left SIGINT ignored
    // for good would pass the check above.
    raise(SIGINT);
    EXPECT_EQ(interrupts, 1);
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGQUIT, &savedQuit, nullptr);
    EXPECT_EQ(runs().size(), 1u);
}

// What the shell itself ignores or blocks is not passed on to the child.
TEST_F(ChildRun, ChildGetsDefaultSignalHandling) {
    // Ignored signals and the blocked mask both survive exec, so the child has them unless the
    // runner resets them. SIGTERM tests the first and SIGUSR1 the second, and both are put back
    // before anything is asserted.
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTERM, &ignore, &saved);
    sigset_t usr1, mask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &mask);
    setenv("SHELL", "/bin/sh", 1);
    RunCommand(pgpDir() + "/pgp x");
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGTERM, &saved, nullptr);
    const auto recorded = runs();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].ignoredSignals, "");
    EXPECT_EQ(recorded[0].blockedSignals, "");
}

// The double writes its log before it raises the signal, so one run is recorded although it is
// killed. The report must hold no Doserror line and only the single key prompt.
TEST_F(ChildRun, AChildThatDiesOfASignalIsNoFailureToStart) {
    setenv("PGP_DOUBLE_SIGNAL", "9", 1);
    RunPgp("-kg");
    EXPECT_EQ(report(), Steps{"Press any key"});
    EXPECT_EQ(runs().size(), 1u);
    EXPECT_EQ(testing_support::currentDir(), before());
}

TEST_F(ChildRun, CommandLinesGoThroughTheShell) {
    setenv("SHELL", "/bin/sh", 1);
    // The quoted path must stay one word while $HOME is expanded, which shows that a real shell
    // read the line. Unlike RunPgp, the command runs in the shell's current directory.
    RunCommand(pgpDir() + "/pgp " + shellQuote(root() + "/a b") + " \"$HOME\"");
    const auto recorded = runs();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].args, (std::vector<std::string>{root() + "/a b", "/home/some one"}));
    EXPECT_EQ(recorded[0].cwd, before());
}

TEST_F(ChildRun, TheDosShellIsTheShellStartedOnItself) {
    // The double plays the shell here and so records how it was called: with -c and its own path
    // as the command. No key prompt follows.
    setenv("SHELL", (pgpDir() + "/pgp").c_str(), 1);
    runDosShell();
    const auto recorded = runs();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].args, (std::vector<std::string>{"-c", pgpDir() + "/pgp"}));
    EXPECT_TRUE(report().empty());
}

TEST_F(ChildRun, AnUnsetShellIsReportedOnlyWithoutTheSpawner) {
    unsetenv("SHELL");
    Settings.SwapData.SwapMode = SwapNone;
    RunCommand("vi");
    EXPECT_EQ(report(), (Steps{"Doserror 2", "Press any key"}));
    // report() drops only the first line, so steps left from the first run would mix into the
    // second.
    steps.clear();
    Settings.SwapData.SwapMode = SwapAll;
    RunCommand("vi");
    EXPECT_EQ(steps, (Steps{"flush", "leave", "clear", "line vi", "clear", "comeBack"}));
}

TEST(SpawnerInit, KeepsItsValuesForReading) {
    os::spawnerInit("/var/tmp", 4, 20, 0);
    const os::SpawnerParameters& kept = os::getSpawnerParameters();
    EXPECT_TRUE(kept.prepared);
    EXPECT_EQ(kept.swapDir, "/var/tmp");
    EXPECT_EQ(kept.swapTargets, 4u);
    EXPECT_EQ(kept.minResident, 20);
    EXPECT_EQ(kept.stackSize, 0);
}

// Standard input and output on a pseudo-terminal for one test.
class OnTerminal : public ChildRun {
  protected:
    OnTerminal() {
        // From an all-clear mode cfmakeraw sets the character size, and the flags added below make
        // it an ordinary line-editing terminal. ICANON and ECHO together are what the double
        // reports as cooked.
        termios cooked{};
        cfmakeraw(&cooked);
        cooked.c_lflag |= ICANON | ECHO | ISIG;
        cooked.c_oflag |= OPOST | ONLCR;
        openpty(&master, &slave, nullptr, &cooked, nullptr);
        // The copies must be taken before dup2 replaces the descriptors, or the originals would be
        // lost.
        savedIn_ = dup(STDIN_FILENO);
        savedOut_ = dup(STDOUT_FILENO);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~OnTerminal() override {
        // Has to precede the loop, which closes the saved copies. A second call after one in the
        // test body does no harm, since it copies the same descriptors again.
        giveBack();
        for (const int fd : {savedIn_, savedOut_, slave, master}) {
            close(fd);
        }
    }
    // Standard input and output back as they were, so that failures can be
    // reported.
    void giveBack() const {
        dup2(savedIn_, STDIN_FILENO);
        dup2(savedOut_, STDOUT_FILENO);
    }
    int master = -1;
    int slave = -1;

  private:
    int savedIn_ = -1;
    int savedOut_ = -1;
};

// Compares the four flag words only; control characters and line speeds are left out.
bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag;
}

TEST_F(OnTerminal, TheChildGetsTheTerminalAsHandedOverAndTheShellGetsItBack) {
    termios before{};
    // Kept in a variable instead of asserted at once, because until giveBack() a failure message
    // would go to the pseudo-terminal and not be seen.
    const bool hadMode = tcgetattr(STDIN_FILENO, &before) == 0;
    setenv("PGP_DOUBLE_MESS", "1", 1);
    RunPgp("-kg");
    termios after{};
    const bool hasMode = tcgetattr(STDIN_FILENO, &after) == 0;
    giveBack();
    ASSERT_TRUE(hadMode && hasMode);
    EXPECT_TRUE(sameMode(before, after));
    const auto recorded = runs();
    ASSERT_EQ(recorded.size(), 1u);
    // The double notes the mode before it messes up the terminal, so this is the state at the
    // handover, while the comparison above covers the state after the run.
    EXPECT_EQ(recorded[0].tty, "cooked");
}

}  // namespace
}  // namespace tambrilo
