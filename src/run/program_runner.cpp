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

constexpr const char* PressAnyKey = "Press any key";
constexpr const char* DosErrorPrefix = "Doserror ";
constexpr const char* NotFoundText = " could not be found, please take a look at the Directories";
constexpr const char* NotFoundEnvironmnetText =
    "submenu of the Options menu or set the PGPPATH environmnet variable.";
constexpr const char* NotFoundEnvironmentText =
    "submenu of the Options menu or set the PGPPATH environment variable.";
constexpr const char* NoMemoryText = "There doesn't seem to be enough memory to run ";
constexpr const char* NoMemoryRemoveText = ", please remove some";
constexpr const char* NoMemoryTsrText = "TSR's or load them high if you have a 386 or better.";

constexpr const char* CommandSwitch = "-c";
constexpr const char* PgpPathVariable = "PGPPATH";
constexpr const char* KeyringDirText = "Keyring directory ";
constexpr unsigned PrivateDirectoryMode = 0700;

constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int NotEnoughMemory = 8;
constexpr int SpawnFailed = -1;

void Prompt() {
    RunnerConsole().writeLine(PressAnyKey);
    RunnerConsole().waitKey();
}

// The lines that explain error `number`; `name` is PGP's file name.
std::vector<std::string> ErrorLines(int number, const std::string& name) {
    switch (number) {
        case 1:
        case 7:
            return {};
        case FileNotFound:
            return {name + NotFoundText, NotFoundEnvironmnetText};
        case PathNotFound:
            return {name + NotFoundText, NotFoundEnvironmentText};
        case NotEnoughMemory:
            return {NoMemoryText + name + NoMemoryRemoveText, NoMemoryTsrText};
        default:
            return {std::to_string(number)};
    }
}

// Changes the current directory; returns the DOS number of the failure, 0 on
// success. A directory that cannot be found is "path not found", and a path
// holding a NUL byte names no directory.
int ChangeDirectory(const std::string& path) {
    const int err = os::changeDirectory(path);
    if (err == 0) {
        return 0;
    }
    if (err == ENOENT || err == ENOTDIR) {
        return PathNotFound;
    }
    return os::dosError(err, os::Operation::Other, path.c_str());
}

// The default keyring directory (PGPPATH, else ~/.pgp) is made, private to
// the user, when it is missing, so that the first key can be made in it. A
// directory the user named is never made. What keeps the default from being
// used is said with its path.
void PrepareDefaultKeyringDir(const std::string& keyringDir) {
    if (keyringDir.empty() || util::WithoutTrailingSeparators(keyringDir) !=
                                  util::WithoutTrailingSeparators(DefaultKeyringDir())) {
        return;
    }
    struct stat info {};
    int err = 0;
    if (::stat(keyringDir.c_str(), &info) == 0) {
        err = S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    } else if (errno == ENOENT && ::lstat(keyringDir.c_str(), &info) != 0) {
        err = os::makeDirectory(keyringDir, PrivateDirectoryMode);
    } else {
        err = errno;
    }
    if (err != 0) {
        RunnerConsole().writeLine(KeyringDirText + keyringDir + ": " + std::strerror(err));
    }
}

bool PlainLoadAndRun() {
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
    SaveScreen();
    RunnerConsole().clear();
    RunnerConsole().writeLine(arguments_);
    os::ClearDosError();
    os::ClearSpawnError();
    keyringDir_ = GetKeyringDir();
    if (!GetPgpDir().empty()) {
        enterKeyringDirectory();
    }
    if (!failed_) {
        startPgp();
    }
    Prompt();
    ChangeDirectory(remembered);
    RunnerConsole().clear();
    RestoreScreen();
    RedrawApplication();
}

void PgpRun::enterKeyringDirectory() {
    PrepareDefaultKeyringDir(keyringDir_);
    ioResult_ = ChangeDirectory(keyringDir_);
    if (ioResult_ == 0) {
        if (std::string entered = os::currentDirectory(); !entered.empty()) {
            keyringDir_ = std::move(entered);
        }
    }
    ReportRunError();
}

void PgpRun::startPgp() {
    FlushKeyboard();
    const std::string program = GetPgpDir() + "/" + GetPgpExeName();
    const std::vector<std::string> words = SplitArguments(arguments_);
    {
        // PGP finds its keyrings through PGPPATH as well as the current directory.
        const os::EnvironmentOverride pgpPath(PgpPathVariable, keyringDir_);
        if (PlainLoadAndRun()) {
            os::LoadAndRun(program, words);
        } else {
            spawnResult_ = os::Spawn(program, words, 0);
        }
    }
    ReportRunError();
}

void PgpRun::ReportRunError() {
    const int ioResult = ioResult_;
    ioResult_ = 0;
    const int dosError = os::GetDosError();
    if (spawnResult_ == SpawnFailed || ioResult != 0 || dosError > 0) {
        failed_ = true;
        RunnerConsole().writeLine(DosErrorPrefix + std::to_string(dosError));
        const int spawnError = os::GetSpawnError();
        const int number = dosError > 0 ? dosError : spawnError > 0 ? spawnError : ioResult;
        for (const std::string& line : ErrorLines(number, GetPgpExeName())) {
            RunnerConsole().writeLine(line);
        }
        Prompt();
    }
    os::ClearDosError();
}

void ReportCommandError() {
    const int dosError = os::GetDosError();
    if (dosError > 0) {
        RunnerConsole().writeLine(DosErrorPrefix + std::to_string(dosError));
        Prompt();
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
    RunnerConsole().clear();
    RunnerConsole().writeLine(command);
    os::ClearDosError();
    // Mouse reports already on their way when the mouse was switched off
    // would otherwise reach the child as keys.
    FlushKeyboard();
    const std::string program = os::environmentVariable(CommandInterpreter).value_or("");
    const std::vector<std::string> words = {CommandSwitch, command};
    if (PlainLoadAndRun()) {
        os::LoadAndRun(program, words);
    } else {
        os::Spawn(program, words, 0);
    }
    ReportCommandError();
    RunnerConsole().clear();
    RestoreScreen();
}

}  // namespace tambrilo
