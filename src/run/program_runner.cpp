#include "run/program_runner.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "os/current_dir.h"
#include "os/dos_error.h"
#include "os/environment.h"
#include "os/spawn.h"
#include "run/arguments.h"
#include "run/screen_handover.h"
#include "settings/settings.h"
#include "util/strip_trailing_separator.h"

namespace tambrilo {
namespace {

constexpr const char* kPressAnyKey = "Press any key";
constexpr const char* kDosErrorPrefix = "Doserror ";
constexpr const char* kNotFoundText = " could not be found, please take a look at the Directories";
// The second line of the two reports of a missing PGP. Both texts stay as the
// shell has always shown them, the misspelt "environmnet" included: the
// first goes with "file not found" (DOS error 2), the second with "path not
// found" (DOS error 3).
constexpr const char* kNotFoundEnvironmnetText =
    "submenu of the Options menu or set the PGPPATH environmnet variable.";
constexpr const char* kNotFoundEnvironmentText =
    "submenu of the Options menu or set the PGPPATH environment variable.";
constexpr const char* kNoMemoryText = "There doesn't seem to be enough memory to run ";
constexpr const char* kNoMemoryRemoveText = ", please remove some";
constexpr const char* kNoMemoryTsrText = "TSR's or load them high if you have a 386 or better.";

constexpr const char* kCommandSwitch = "-c";
constexpr const char* kPgpPathVariable = "PGPPATH";
constexpr const char* kKeyringDirText = "Keyring directory ";
constexpr unsigned kPrivateDirectoryMode = 0700;

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kNotEnoughMemory = 8;
constexpr int kSpawnFailed = -1;

void prompt() {
    runnerConsole().writeLine(kPressAnyKey);
    runnerConsole().waitKey();
}

// The lines that explain error `number`; `name` is PGP's file name.
std::vector<std::string> errorLines(int number, const std::string& name) {
    switch (number) {
        case 1:
        case 7:
            return {};
        case kFileNotFound:
            return {name + kNotFoundText, kNotFoundEnvironmnetText};
        case kPathNotFound:
            return {name + kNotFoundText, kNotFoundEnvironmentText};
        case kNotEnoughMemory:
            return {kNoMemoryText + name + kNoMemoryRemoveText, kNoMemoryTsrText};
        default:
            return {std::to_string(number)};
    }
}

// Changes the current directory; returns the DOS number of the failure, 0 on
// success. A directory that cannot be found is "path not found", and a path
// holding a NUL byte names no directory.
int changeDirectory(const std::string& path) {
    const int err = os::changeDirectory(path);
    if (err == 0) {
        return 0;
    }
    if (err == ENOENT || err == ENOTDIR) {
        return kPathNotFound;
    }
    return os::dosError(err, os::Operation::Other, path.c_str());
}

// The default keyring directory (PGPPATH, else ~/.pgp) is made, private to
// the user, when it is missing, so that the first key can be made in it. A
// directory the user named is never made. What keeps the default from being
// used is said with its path.
void prepareDefaultKeyringDir(const std::string& keyringDir) {
    if (keyringDir.empty() || util::withoutTrailingSeparators(keyringDir) !=
                                  util::withoutTrailingSeparators(defaultKeyringDir())) {
        return;
    }
    struct stat info {};
    int err = 0;
    if (::stat(keyringDir.c_str(), &info) == 0) {
        err = S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    } else if (errno == ENOENT && ::lstat(keyringDir.c_str(), &info) != 0) {
        err = os::makeDirectory(keyringDir, kPrivateDirectoryMode);
    } else {
        err = errno;
    }
    if (err != 0) {
        runnerConsole().writeLine(kKeyringDirText + keyringDir + ": " + std::strerror(err));
    }
}

bool plainLoadAndRun() {
    return Settings.SwapData.SwapMode == SwapNone;
}

// One run of PGP: what its steps leave for the error report.
class PgpRun {
  public:
    explicit PgpRun(std::string_view arguments) : arguments_(arguments) {}
    void run();

  private:
    void enterKeyringDirectory();
    void startPgp();
    void ReportRunError();

    std::string arguments_;
    // Handed to PGP as PGPPATH: the keyring directory, absolute once entered.
    std::string keyringDir_;
    bool failed_ = false;
    int spawnResult_ = 0;
    int ioResult_ = 0;
};

void PgpRun::run() {
    const std::string remembered = os::currentDirectory();
    // Keys typed ahead go before the terminal is handed over; from then on
    // everything typed belongs to PGP.
    FlushKeyboard();
    SaveScreen();
    runnerConsole().clear();
    runnerConsole().writeLine(arguments_);
    os::clearDosError();
    os::clearSpawnError();
    keyringDir_ = GetKeyringDir();
    if (!GetPgpDir().empty()) {
        enterKeyringDirectory();
    }
    if (!failed_) {
        startPgp();
    }
    prompt();
    changeDirectory(remembered);
    runnerConsole().clear();
    RestoreScreen();
    redrawApplication();
}

void PgpRun::enterKeyringDirectory() {
    prepareDefaultKeyringDir(keyringDir_);
    ioResult_ = changeDirectory(keyringDir_);
    if (ioResult_ == 0) {
        if (std::string entered = os::currentDirectory(); !entered.empty()) {
            keyringDir_ = std::move(entered);
        }
    }
    ReportRunError();
}

void PgpRun::startPgp() {
    const std::string program = GetPgpDir() + "/" + GetPgpExeName();
    const std::vector<std::string> words = splitArguments(arguments_);
    {
        // PGP finds its keyrings through PGPPATH as well as the current directory.
        const os::EnvironmentOverride pgpPath(kPgpPathVariable, keyringDir_);
        if (plainLoadAndRun()) {
            os::loadAndRun(program, words);
        } else {
            spawnResult_ = os::spawn(program, words, 0);
        }
    }
    ReportRunError();
}

void PgpRun::ReportRunError() {
    const int ioResult = ioResult_;
    ioResult_ = 0;
    const int dosError = os::getDosError();
    if (spawnResult_ == kSpawnFailed || ioResult != 0 || dosError > 0) {
        failed_ = true;
        runnerConsole().writeLine(kDosErrorPrefix + std::to_string(dosError));
        const int spawnError = os::getSpawnError();
        const int number = dosError > 0 ? dosError : spawnError > 0 ? spawnError : ioResult;
        for (const std::string& line : errorLines(number, GetPgpExeName())) {
            runnerConsole().writeLine(line);
        }
        prompt();
    }
    os::clearDosError();
}

void ReportCommandError() {
    const int dosError = os::getDosError();
    if (dosError > 0) {
        runnerConsole().writeLine(kDosErrorPrefix + std::to_string(dosError));
        prompt();
    }
}

}  // namespace

void RunPgp(std::string_view arguments) {
    PgpRun(arguments).run();
}

void RunCommand(std::string_view commandLine) {
    const std::string command(commandLine);
    FlushKeyboard();
    SaveScreen();
    runnerConsole().clear();
    runnerConsole().writeLine(command);
    os::clearDosError();
    const std::string program = os::environmentVariable(kCommandInterpreter).value_or("");
    const std::vector<std::string> words = {kCommandSwitch, command};
    if (plainLoadAndRun()) {
        os::loadAndRun(program, words);
    } else {
        os::spawn(program, words, 0);
    }
    ReportCommandError();
    runnerConsole().clear();
    RestoreScreen();
}

}  // namespace tambrilo
