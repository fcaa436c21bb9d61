// The shell's command line outside the screen: --help, --version and an
// unknown option, answered before any terminal check.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/test_dir.h"
#include "tambrilo_version.h"

namespace {

// An exit code of -1 stands for a program that was not started or was ended by a signal; exit
// codes proper run from 0 to 255, so no expectation here can match it by accident.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Takes over `fd` and closes it at the end. End of file comes once no write end of the pipe is
// open, so the caller must close its own copy first or this blocks for good.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// Runs `program` with `args`, no terminal, standard input from /dev/null;
// `env` is the whole environment.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        // The arrays hold pointers into `program`, `args` and `env`, which stay alive until execve
        // has replaced the process image.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : env) {
            envp.push_back(const_cast<char*>(entry.c_str()));
        }
        // execve finds the end of both arrays by their null pointer. It returns only on failure;
        // _exit then ends the child with 127 without running the exit handlers inherited from the
        // test program.
        envp.push_back(nullptr);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Outcome outcome;
    outcome.err = readAll(err[0]);
    outcome.out = readAll(out[0]);
    // Waiting comes after the reading, since a child blocked on a full pipe would not exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class CommandLine : public ::testing::Test {
  protected:
    Outcome tambrilo(const std::vector<std::string>& args) const {
        return runProgram(dir.program("tambrilo").string(), args,
                          {"HOME=" + home, "PGPPATH=/keys/a\nb", "TERM=dumb"});
    }
    harness::TestDir dir;
    // Declared after `dir`, from which it is initialised. Nothing here creates this directory, so
    // the last test can take its absence as proof that the shell wrote nothing; the space tests
    // the path's handling.
    std::string home = dir.path().string() + "/the home";
};

TEST_F(CommandLine, HelpNamesThePlacesAndTheEnvironment) {
    const Outcome help = tambrilo({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    for (const std::string& part :
         {std::string("Usage: tambrilo"), std::string("XDG_CONFIG_HOME"), std::string("PGPPATH"),
          std::string("GNUPGHOME"), std::string("TEMP"), std::string("SHELL"),
          "configuration file  " + home + "/.config/tambrilo/TAMBRILO.CFG",
          // PGPPATH's line break is shown, not written.
          std::string("keyring directory   /keys/a\u240Ab")}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    }
}

TEST_F(CommandLine, VersionIsTheOneOfTheBuild) {
    // The unknown option after --version does not count: the version is printed and the code is 0,
    // not 2.
    const Outcome version = tambrilo({"--version", "--bogus"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tambrilo ") + TAMBRILO_VERSION + "\n");
}

// Refused before the terminal is looked at (TERM=dumb would end it with 1).
TEST_F(CommandLine, AnUnknownOptionGivesTheUsageOnStandardErrorAndCode2) {
    // A known name with a value attached, --help=x, is refused as well. The --help that follows
    // does not rescue the command line.
    for (const std::string option : {"--bogus", "-kg", "--help=x"}) {
        const Outcome refused = tambrilo({"file", option, "--help"});
        EXPECT_EQ(refused.exitCode, 2) << option;
        EXPECT_EQ(refused.out, "") << option;
        // rfind with position 0 tests for a prefix: the message must open the output, with the
        // usage after a blank line.
        EXPECT_EQ(refused.err.rfind("tambrilo: unknown option " + option + "\n\nUsage:", 0), 0U)
            << refused.err;
    }
    EXPECT_FALSE(std::filesystem::exists(home)) << "nothing is written";
}

}  // namespace
