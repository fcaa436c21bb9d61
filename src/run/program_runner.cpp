#include "run/program_runner.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "os/current_dir.h"
#include "os/dos_error.h"
#include "os/environment.h"
#include "os/spawn.h"
#include "run/arguments.h"
#include "run/screen_handover.h"
#include "settings/settings.h"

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
    ioResult_ = ChangeDirectory(GetKeyringDir());
    ReportRunError();
}

// PGPPATH names the keyring directory while PGP runs (our pgp and PGP 2
// find their keys by it), and is put back as it was afterwards.
class KeyringPathForChild {
  public:
    explicit KeyringPathForChild(const std::string& dir)
        : saved_(os::environmentVariable("PGPPATH")) {
        ::setenv("PGPPATH", dir.c_str(), 1);
    }
    ~KeyringPathForChild() {
        if (saved_)
            ::setenv("PGPPATH", saved_->c_str(), 1);
        else
            ::unsetenv("PGPPATH");
    }
    KeyringPathForChild(const KeyringPathForChild&) = delete;
    KeyringPathForChild& operator=(const KeyringPathForChild&) = delete;

  private:
    std::optional<std::string> saved_;
};

void PgpRun::startPgp() {
    FlushKeyboard();
    const std::string program = GetPgpDir() + "/" + GetPgpExeName();
    const std::vector<std::string> words = SplitArguments(arguments_);
    const KeyringPathForChild keyringPath(GetKeyringDir());  // once PGP's own place is known
    if (PlainLoadAndRun()) {
        os::LoadAndRun(program, words);
    } else {
        spawnResult_ = os::Spawn(program, words, 0);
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
