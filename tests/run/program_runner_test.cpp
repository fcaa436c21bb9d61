/*
 * Runs the functions that start PGP, a command, a shell or a message editor, with the real start
 * of a child replaced by a recorder. Screen, keyboard and start actions land in one shared list,
 * `steps`, so a single comparison checks both what happened and in which order. A run begins with
 * flush, leave, clear and the command line, which puts the start, or the first line of an error,
 * at index 4. Tests build the fixture, adjust the global Settings and the environment, call the
 * function and then read the list and the current directory.
 */
#include "run/program_runner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "os/environment.h"

#include "run/multitasker.h"
#include "run/runner_fakes.h"
#include "run/shell_programs.h"
#include "util/helper_environment.h"

namespace tambrilo {
namespace {

using testing_support::currentDir;
using testing_support::RunnerFixture;
using testing_support::Steps;

// Report lines are compared character by character. kEnvironmnet and kEnvironment differ in one
// word, and that tells two causes apart: the tables expect the first when the program file is
// missing and the second when a directory is.
const std::string kNotFound = "pgp could not be found, please take a look at the Directories";
const std::string kEnvironmnet =
    "submenu of the Options menu or set the PGPPATH environmnet variable.";
const std::string kEnvironment =
    "submenu of the Options menu or set the PGPPATH environment variable.";
const std::string kNoMemory =
    "There doesn't seem to be enough memory to run pgp, please remove some";
const std::string kTsr = "TSR's or load them high if you have a 386 or better.";

// Replaces the start of a child: records it with the current directory and
// fails with `failure` (0: the child ran).
class FakeStarts : public RunnerFixture {
  public:
    explicit FakeStarts(int failure = 0) { failWith(failure); }
    // Each call installs a new starter holding its own copy of `failure`, an errno value. The
    // starter also captures `this`, so it may be called only while this object lives.
    void failWith(int failure) {
        os::setChildStarter(
            [this, failure](const std::string& program, const std::vector<std::string>& args) {
                // Brackets mark where each argument begins and ends: [Alice] [Smith] is two
                // arguments, [Alice Smith] would be one.
                std::string start = "start " + program;
                for (const std::string& arg : args) {
                    start += " [" + arg + "]";
                }
                // The directory is read at the moment of the start, so the entry shows whether the
                // change of directory came before it.
                steps.push_back(start + " in " + currentDir());
                return failure;
            });
    }
};

Steps lines(std::initializer_list<std::string> lines) {
    Steps out;
    for (const std::string& line : lines) {
        out.push_back("line " + line);
    }
    return out;
}

Steps join(std::initializer_list<Steps> parts) {
    Steps out;
    for (const Steps& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

const Steps kPromptSteps = {"line Press any key", "key"};
// The end of a PGP run. RunCommand ends without the redraw, so its tests spell out their own last
// steps.
const Steps kComeBackSteps = {"clear", "comeBack", "redraw"};

TEST(RunPgp, TakesItsStepsInOrder) {
    FakeStarts run;
    // The double space must survive in the line shown but must not produce an empty argument in
    // the start.
    RunPgp("-kvv  Alice Smith " + run.keyringDir() + "/pubring.pgp");
    const Steps expected = join(
        {{"flush", "leave", "clear", "line -kvv  Alice Smith " + run.keyringDir() + "/pubring.pgp",
          "start " + run.pgpDir() + "/pgp [-kvv] [Alice] [Smith] [" + run.keyringDir() +
              "/pubring.pgp] in " + run.keyringDir()},
         kPromptSteps,
         kComeBackSteps});
    EXPECT_EQ(run.steps, expected);
    EXPECT_EQ(currentDir(), run.before());
}

// The shell's own directory, the last fallback, ends in a separator.
TEST(RunPgp, JoinsTheDirectoryAndTheNameAsTheyAre) {
    FakeStarts run;
    // With the setting empty and PGPPATH unset, the search for the program falls through to the
    // shell's directory.
    Settings.DirectoryData.PgpDir.clear();
    unsetenv("PGPPATH");
    setShellDirForTesting(run.pgpDir() + "/");
    RunPgp("-kg");
    // Cleared straight after the run so that the override doesn't reach later tests.
    setShellDirForTesting(std::nullopt);
    // The separator is added even when the directory already ends in one, which gives the double
    // slash.
    EXPECT_EQ(run.steps.at(4), "start " + run.pgpDir() + "//pgp [-kg] in " + run.keyringDir());
}

// One failing start. `failure` is what the starter returns; `pgpDirMissing` points the PGP
// directory at a path that doesn't exist, so the same ENOENT can lead to two different reports.
struct ReportCase {
    const char* name;
    std::uint16_t swapMode;
    int failure;
    bool pgpDirMissing;
    Steps report;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

class RunPgpReport : public testing::TestWithParam<ReportCase> {};

// A failure to start is reported, then both prompts follow.
TEST_P(RunPgpReport, WritesTheLinesOfTheError) {
    FakeStarts run(GetParam().failure);
    Settings.SwapData.SwapMode = GetParam().swapMode;
    if (GetParam().pgpDirMissing) {
        Settings.DirectoryData.PgpDir = run.root() + "/gone";
    }
    RunPgp("-kg");
    // The first five steps, up to the start, are copied from the run itself, so this comparison
    // checks only what follows them. The prompt comes twice: once for the error and once for the
    // end of the run.
    const Steps expected = join({Steps(run.steps.begin(), run.steps.begin() + 5), GetParam().report,
                                 kPromptSteps, kPromptSteps, kComeBackSteps});
    EXPECT_EQ(run.steps, expected);
    EXPECT_EQ(currentDir(), run.before());
}

// With SwapNone the first line carries a DOS code: ENOENT gives 2, or 3 if the directory is
// missing, EACCES 5, ENOMEM 8 and ENOEXEC 11. In the other swap modes that line says 0 while the
// following lines still tell the cause. A cause without a text of its own is shown as its bare
// number, as with "5" for EACCES.
INSTANTIATE_TEST_SUITE_P(
    Table, RunPgpReport,
    testing::Values(
        ReportCase{"PlainMissingFile", SwapNone, ENOENT, false,
                   lines({"Doserror 2", kNotFound, kEnvironmnet})},
        ReportCase{"PlainMissingDirectory", SwapNone, ENOENT, true,
                   lines({"Doserror 3", kNotFound, kEnvironment})},
        ReportCase{"PlainNoMemory", SwapNone, ENOMEM, false,
                   lines({"Doserror 8", kNoMemory, kTsr})},
        ReportCase{"PlainDenied", SwapNone, EACCES, false, lines({"Doserror 5", "5"})},
        ReportCase{"PlainBadFormat", SwapNone, ENOEXEC, false, lines({"Doserror 11", "11"})},
        ReportCase{"SpawnedMissingFile", SwapDisk, ENOENT, false,
                   lines({"Doserror 0", kNotFound, kEnvironmnet})},
        ReportCase{"SpawnedMissingDirectory", SwapExt, ENOENT, true,
                   lines({"Doserror 0", kNotFound, kEnvironment})},
        ReportCase{"SpawnedNoMemory", SwapAll, E2BIG, false,
                   lines({"Doserror 0", kNoMemory, kTsr})},
        ReportCase{"SpawnedDenied", SwapXms, EACCES, false, lines({"Doserror 0", "5"})}),
    [](const testing::TestParamInfo<ReportCase>& p) { return p.param.name; });

// The parameter is true when the keyring path is a plain file and false when nothing exists there.
class RunPgpKeyringFailure : public testing::TestWithParam<bool> {};

// The run is skipped, the report and both prompts still come, the screen is
// restored and the remembered directory is current again.
TEST_P(RunPgpKeyringFailure, SkipsTheRun) {
    // The starter would succeed, so the reported failure can come only from the keyring directory.
    FakeStarts run;
    const bool isFile = GetParam();
    const std::string keys = run.root() + (isFile ? "/file" : "/missing");
    if (isFile) {
        std::ofstream(keys) << "not a directory";
    }
    Settings.DirectoryData.KeyringDir = keys;
    RunPgp("-kg");
    // No "start" entry is expected between the command line and the report; that absence is the
    // proof that PGP wasn't run.
    const Steps expected = join({{"flush", "leave", "clear", "line -kg"},
                                 lines({"Doserror 0", kNotFound, kEnvironment}),
                                 kPromptSteps,
                                 kPromptSteps,
                                 kComeBackSteps});
    EXPECT_EQ(run.steps, expected);
    EXPECT_EQ(currentDir(), run.before());
}

INSTANTIATE_TEST_SUITE_P(MissingOrFile, RunPgpKeyringFailure, testing::Bool());

TEST(RunPgp, AKeyringDirectoryWithANulByteNamesNone) {
    FakeStarts run;
    // Cut off at the NUL, the path would name the existing keyring directory and the run would go
    // ahead. Step 4 must therefore be an error line, not a start.
    Settings.DirectoryData.KeyringDir = run.keyringDir() + std::string(1, '\0') + "x";
    RunPgp("-kg");
    EXPECT_EQ(run.steps.at(4), "line Doserror 0");
    EXPECT_EQ(run.steps.at(6), "line " + kEnvironment);
}

// The default keyring directory (the setting empty, or holding the default)
// is made private when it is missing, so that Alt-G can make the first key;
// one that is no directory is named, and PGP does not run.
TEST(RunPgp, MakesAMissingDefaultKeyringDirectory) {
    struct Case {
        const char* what;
        bool pgpPath;      // PGPPATH names the default, else HOME/.pgp
        bool stored;       // the setting holds the default rather than nothing
        const char* kind;  // "missing", "file", "link" (to a directory)
    };
    const Case cases[] = {
        {"~/.pgp missing", false, false, "missing"},
        {"~/.pgp missing, stored as the setting", false, true, "missing"},
        {"PGPPATH missing", true, false, "missing"},
        {"~/.pgp a link to a directory", false, false, "link"},
        {"~/.pgp a file", false, false, "file"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so steps and directories from one round don't carry over
        // into the next.
        FakeStarts run;
        // The space in the name checks that the path is carried whole.
        const std::string home = run.root() + "/my home";
        std::filesystem::create_directory(home);
        const std::string keys = c.pgpPath ? run.root() + "/env keys" : home + "/.pgp";
        const os::EnvironmentOverride homeVariable("HOME", home);
        if (c.pgpPath) {
            setenv("PGPPATH", keys.c_str(), 1);
        } else {
            unsetenv("PGPPATH");
        }
        if (std::string(c.kind) == "file") {
            std::ofstream(keys) << "not a directory";
        } else if (std::string(c.kind) == "link") {
            std::filesystem::create_directory_symlink(run.keyringDir(), keys);
        }
        // A stored path equal to the default must be treated like an empty setting; another
        // missing directory, as in RunPgpKeyringFailure, is an error instead.
        Settings.DirectoryData.KeyringDir = c.stored ? keys : "";
        RunPgp("-kg");
        // Unset before the checks, because the `continue` below would skip a later cleanup.
        unsetenv("PGPPATH");
        if (std::string(c.kind) == "file") {
            // The line naming the directory comes before the usual report, which moves "Doserror
            // 0" from index 4 to 5.
            EXPECT_EQ(run.steps.at(4), "line Keyring directory " + keys + ": Not a directory")
                << c.what;
            EXPECT_EQ(run.steps.at(5), "line Doserror 0") << c.what;
            continue;
        }
        // The current directory is reported with links resolved, so a run entered through the link
        // shows the link's target.
        const std::string entered = std::string(c.kind) == "link" ? run.keyringDir() : keys;
        EXPECT_EQ(run.steps.at(4), "start " + run.pgpDir() + "/pgp [-kg] in " + entered) << c.what;
        struct stat info {};
        ASSERT_EQ(::stat(keys.c_str(), &info), 0) << c.what;
        if (std::string(c.kind) == "missing") {
            // The mask keeps the set-id and sticky bits as well, so the mode must be exactly read,
            // write and search for the owner. An existing directory reached by link isn't checked
            // for its mode.
            EXPECT_EQ(info.st_mode & 07777, 0700U) << c.what;
        }
    }
}

// A first start that chose the user's GnuPG home runs pgp there, hands the
// home over as PGPPATH and makes no ~/.pgp beside it.
TEST(RunPgp, RunsInTheGnupgHomeOfAFirstStartAndMakesNoPgpDirectory) {
    FakeStarts run;
    const std::string home = run.root() + "/my home";
    std::filesystem::create_directories(home + "/.gnupg");
    // The keyring file is in place before the run. With the setting empty and both PGPPATH and
    // GNUPGHOME unset, the home directory is what leads to .gnupg.
    std::ofstream(home + "/.gnupg/pubring.kbx") << std::string(300, 'k');
    const os::EnvironmentOverride homeVariable("HOME", home);
    unsetenv("PGPPATH");
    unsetenv("GNUPGHOME");
    Settings.DirectoryData.KeyringDir.clear();
    std::string pgpPath;
    // Replaces the fixture's starter because PGPPATH has to be read while the child would be
    // starting, not after RunPgp has returned. "(unset)" keeps a missing variable distinct from an
    // empty one.
    os::setChildStarter([&](const std::string&, const std::vector<std::string>&) {
        const char* value = std::getenv("PGPPATH");
        pgpPath = value != nullptr ? value : "(unset)";
        run.steps.push_back("start in " + currentDir());
        return 0;
    });
    RunPgp("-kg");
    EXPECT_EQ(run.steps.at(4), "start in " + home + "/.gnupg");
    EXPECT_EQ(pgpPath, home + "/.gnupg");
    EXPECT_FALSE(std::filesystem::exists(home + "/.pgp"));
}

// An earlier spawner failure does not explain a later, different failure.
TEST(RunPgp, ReportsEachRunsOwnFailure) {
    FakeStarts run(ENOMEM);
    RunPgp("-kg");
    // Emptied so that the indexes below count from the start of the second run.
    run.steps.clear();
    Settings.DirectoryData.KeyringDir = run.root() + "/missing";
    // This run fails at the directory, before the starter is asked. If the ENOMEM of the first run
    // were remembered, kNoMemory and kTsr would appear instead.
    RunPgp("-kg");
    EXPECT_EQ(run.steps.at(5), "line " + kNotFound);
    EXPECT_EQ(run.steps.at(6), "line " + kEnvironment);
}

TEST(RunCommand, TakesItsStepsInOrder) {
    FakeStarts run;
    setenv("SHELL", "/bin/sh", 1);
    // The command goes to the shell as a single argument with its quotes untouched, so the shell
    // does the splitting. It runs in the directory that was current before, and success brings no
    // prompt.
    RunCommand("less '/tmp/a b'");
    const Steps expected = {"flush",
                            "leave",
                            "clear",
                            "line less '/tmp/a b'",
                            "start /bin/sh [-c] [less '/tmp/a b'] in " + run.before(),
                            "clear",
                            "comeBack"};
    EXPECT_EQ(run.steps, expected);
}

struct CommandCase {
    const char* name;
    std::uint16_t swapMode;
    Steps report;
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

class RunCommandReport : public testing::TestWithParam<CommandCase> {};

TEST_P(RunCommandReport, ReportsOnlyTheSystemsErrorCode) {
    FakeStarts run(ENOENT);
    Settings.SwapData.SwapMode = GetParam().swapMode;
    // Without SHELL the program name is empty, which leaves the two spaces after "start" in the
    // expected step.
    unsetenv("SHELL");
    RunCommand("vi");
    const Steps expected =
        join({{"flush", "leave", "clear", "line vi", "start  [-c] [vi] in " + run.before()},
              GetParam().report,
              {"clear", "comeBack"}});
    EXPECT_EQ(run.steps, expected);
}

// With SwapNone the code and one prompt appear, without the explanation RunPgp would add. With
// SwapAll the same failure leaves no report and no prompt.
INSTANTIATE_TEST_SUITE_P(Table, RunCommandReport,
                         testing::Values(CommandCase{"Plain", SwapNone,
                                                     join({lines({"Doserror 2"}), kPromptSteps})},
                                         CommandCase{"Spawned", SwapAll, {}}),
                         [](const testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

TEST(RunDosShell, RunsTheShellInteractively) {
    FakeStarts run;
    setenv("SHELL", "/bin/bash", 1);
    runDosShell();
    // The outer shell gets the shell's own path as its command, so the inner one starts without -c
    // and can be interactive.
    EXPECT_EQ(run.steps.at(4), "start /bin/bash [-c] [/bin/bash] in " + run.before());
}

TEST(RunMessageEditor, RunsTheCommandUnchangedUnlessEmpty) {
    FakeStarts run;
    const ::testing_support::HelperEnvironment noHelpers(false);
    setenv("SHELL", "/bin/sh", 1);
    Settings.ExternalProgramData.MessageEditorCmd = "";
    // With no setting and no helper editor the call returns false before any step is taken, so the
    // screen is left alone.
    EXPECT_FALSE(runMessageEditor());
    EXPECT_TRUE(run.steps.empty());
    // Two spaces don't count as empty: they are handed to the shell unchanged, neither trimmed nor
    // replaced by an editor that was found.
    Settings.ExternalProgramData.MessageEditorCmd = "  ";
    EXPECT_TRUE(runMessageEditor());
    EXPECT_EQ(run.steps.at(4), "start /bin/sh [-c] [  ] in " + run.before());
}

// One way of giving the terminal to a child, held as a callable so that the same check serves each
// of them.
struct HandOverCase {
    const char* name;
    std::function<void()> run;
};

void PrintTo(const HandOverCase& c, std::ostream* out) {
    *out << c.name;
}

class HandOver : public testing::TestWithParam<HandOverCase> {};

// Keys typed ahead are discarded before the terminal is handed over, never
// after: what is typed once the child has the terminal is the child's.
TEST_P(HandOver, DiscardsTypedKeysOnlyBeforeIt) {
    FakeStarts run;
    setenv("SHELL", "/bin/sh", 1);
    // Needed by the MessageEditor case, which could otherwise return without handing over the
    // terminal.
    Settings.ExternalProgramData.MessageEditorCmd = "vi";
    GetParam().run();
    const auto leave = std::find(run.steps.begin(), run.steps.end(), "leave");
    ASSERT_NE(leave, run.steps.end());
    // The search stops at `leave` and returns it when nothing is found, so inequality means a
    // flush came earlier.
    EXPECT_NE(std::find(run.steps.begin(), leave, "flush"), leave) << "type-ahead kept";
    EXPECT_EQ(std::find(leave, run.steps.end(), "flush"), run.steps.end())
        << testing::PrintToString(run.steps);
}

INSTANTIATE_TEST_SUITE_P(Table, HandOver,
                         testing::Values(HandOverCase{"Pgp", [] { RunPgp("-kg"); }},
                                         HandOverCase{"Command", [] { RunCommand("less file"); }},
                                         HandOverCase{"DosShell", [] { runDosShell(); }},
                                         HandOverCase{"MessageEditor", [] { runMessageEditor(); }}),
                         [](const testing::TestParamInfo<HandOverCase>& p) {
                             return std::string(p.param.name);
                         });

// An empty setting runs sensible-editor, else $VISUAL, else $EDITOR, as the
// setting would run: the command line alone, no file name added.
TEST(RunMessageEditor, AnEmptySettingRunsTheEditorFoundTheSameWay) {
    setenv("SHELL", "/bin/sh", 1);
    Settings.ExternalProgramData.MessageEditorCmd = "";
    // EDITOR is set in both rounds, so the first also shows that sensible-editor is preferred to
    // it, and the second that its value is used with its option intact.
    for (const bool sensible : {true, false}) {
        FakeStarts run;
        const ::testing_support::HelperEnvironment helpers(sensible);
        ::testing_support::HelperEnvironment::set("EDITOR", "vi -n");
        EXPECT_TRUE(runMessageEditor());
        EXPECT_EQ(run.steps.at(4), std::string("start /bin/sh [-c] [") +
                                       (sensible ? "sensible-editor" : "vi -n") + "] in " +
                                       run.before());
    }
}

TEST(Multitasker, IsNeverPresent) {
    EXPECT_FALSE(MultitaskerPresent());
    // Has no result to check; the call only has to return.
    GiveUpTimeSlice();
}

}  // namespace
}  // namespace tambrilo
