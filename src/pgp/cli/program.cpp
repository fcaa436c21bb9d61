#include "pgp/cli/program.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "os/write_all.h"
#include "pgp/base/files.h"
#include "pgp/base/interrupt.h"
#include "pgp/base/text.h"
#include "pgp/cli/exit_status.h"
#include "pgp/cli/usage.h"
#include "pgp/cli/version.h"
#include "pgp/commands/pgp_commands.h"
#include "pgp/options/arguments.h"
#include "util/result.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

const int kUsageError = exitStatus(Ending::UsageError);

bool isKeyAction(Action a) {
    return a != Action::Usage && a != Action::Encrypt && a != Action::Sign &&
           a != Action::Conventional && a != Action::Decrypt;
}

// The descriptor PGPPASSFD names; nothing when it names none, a failure
// when its value is not a descriptor's number.
util::Result<std::optional<int>> passphraseFd() {
    const char* text = std::getenv("PGPPASSFD");
    if (text == nullptr || *text == '\0') {
        return std::optional<int>();
    }
    char* end = nullptr;
    long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1024) {
        return util::Failure{"PGPPASSFD must be the number of an open descriptor."};
    }
    return std::optional<int>(static_cast<int>(fd));
}

// The commands that may ask for a pass phrase while gpg works.
bool mayAskPassphrase(const Arguments& a) {
    return a.action == Action::Decrypt || a.action == Action::Conventional ||
           a.action == Action::Sign || (a.action == Action::Encrypt && a.sign);
}

// Encrypting to public keys alone and listing public keys are the commands
// for which gpg never asks the agent.
AgentUse agentUse(const Arguments& a) {
    bool publicListing =
        a.action == Action::KeyView && !(a.keyring && baseName(*a.keyring) == "secring.pgp");
    bool publicEncryption = a.action == Action::Encrypt && !a.sign;
    return publicListing || publicEncryption ? AgentUse::Never : AgentUse::MayReach;
}

// The key directory and public keyring of the command.
void keyPlace(const Arguments& a, std::string& dir, std::string& pubring) {
    dir = defaultKeyDir();
    pubring = dir + "/pubring.pgp";
    if (!isKeyAction(a.action) || !a.keyring) {
        return;
    }
    const std::string& ring = *a.keyring;
    std::string full = ring.find('/') == std::string::npos ? dir + "/" + ring : ring;
    dir = dirName(full);
    if (baseName(full) != "secring.pgp") {
        pubring = full;
    } else {
        pubring = dir + "/pubring.pgp";
    }
}

int dispatch(Context& c) {
    switch (c.args.action) {
        case Action::Encrypt:
        case Action::Sign:
            return encryptOrSign(c);
        case Action::Conventional:
            return conventional(c);
        case Action::Decrypt:
            return decrypt(c);
        case Action::KeyAdd:
            return keyAdd(c);
        case Action::KeyView:
            return keyView(c);
        case Action::KeyRemove:
            return keyRemove(c);
        case Action::KeyDisable:
            return keyDisable(c);
        case Action::KeyEdit:
            return keyEdit(c);
        case Action::KeySign:
            return keySign(c);
        case Action::KeyExtract:
            return keyExtract(c);
        case Action::KeyGenerate:
            return keyGenerate(c);
        case Action::Usage:
            break;
    }
    return kUsageError;
}

// pgp's version and that of the GnuPG it runs, on standard output.
int showVersion(const Terminal& terminal) {
    auto gnupg = gnupgVersionLine();
    std::string text = std::string(kVersionLine) + "\n";
    if (gnupg) {
        text += "GnuPG: " + util::visibleText(*gnupg) + "\n";
    }
    if (!os::writeAll(1, text)) {
        return kFailure;
    }
    if (!gnupg) {
        terminal.say("GnuPG (gpg) cannot be run; pgp needs it for every command.");
        return kFailure;
    }
    return kSuccess;
}

// The exit status when the command line ends the run before any command:
// a pass phrase on it, an error in it, or the usage asked for or needed.
std::optional<int> endedByCommandLine(const Arguments& args, const std::vector<std::string>& argv,
                                      const Terminal& terminal) {
    if (args.passphraseGiven) {
        terminal.say(
            "A pass phrase is never taken from the command line (-z). Type it when"
            " asked, or give it on a descriptor named by PGPPASSFD.");
        return kUsageError;
    }
    if (!args.error.empty()) {
        terminal.say("pgp: " + args.error + ".");
        terminal.sayRaw(kUsage);
        return kUsageError;
    }
    if (args.action != Action::Usage) {
        return std::nullopt;
    }
    // Asked for (a bare pgp, -h, --help): on standard output, so that it can
    // be paged; otherwise it answers a command line that named no command.
    if (argv.empty() || args.letters == "h") {
        return exitStatus(os::writeAll(1, kUsage) ? Ending::Success : Ending::Failure);
    }
    terminal.sayRaw(kUsage);
    return kUsageError;
}

// The exit status when the environment's pass phrase settings end the run:
// a PGPPASSFD that names no descriptor pgp may read. PGPPASS is only warned of.
std::optional<int> endedByEnvironment(const util::Result<std::optional<int>>& passFd,
                                      const Terminal& terminal) {
    if (!passFd) {
        terminal.say(passFd.error());
        return kUsageError;
    }
    if (std::string problem = *passFd ? passphraseFdProblem(**passFd) : ""; !problem.empty()) {
        terminal.say(problem);
        return kUsageError;
    }
    if (std::getenv("PGPPASS") != nullptr) {
        terminal.say(
            "PGPPASS is ignored: a pass phrase is never taken from the environment."
            " Type it when asked, or use PGPPASSFD.");
    }
    return std::nullopt;
}

// What running the command in its key directory gave.
struct CommandRun {
    int result = exitStatus(Ending::Failure);
    bool changedFiles = false;  // the keyrings were changed
};

CommandRun runInKeyDirectory(const Arguments& args, Terminal& terminal) {
    std::string dir, pubring;
    keyPlace(args, dir, pubring);
    CommandRun run;
    const bool firstKey = args.action == Action::KeyGenerate || args.action == Action::KeyAdd;
    auto opened = openSession(terminal, dir, pubring, firstKey, agentUse(args));
    if (!opened) {
        terminal.say(opened.error());
        return run;
    }
    Session& session = **opened;
    Context context{args, terminal, session, readConfig(dir)};
    run.result = dispatch(context);
    if (run.result == kSuccess) {
        session.keepLearned();
    }
    run.changedFiles = session.changedFiles();
    return run;
}

// What an interrupt came after, said once the key directory is closed.
int interruptedAfter(const CommandRun& run, const Terminal& terminal) {
    terminal.say(run.changedFiles
                     ? "Interrupted after the keyrings were changed; the change is complete."
                 : run.result == kSuccess ? "Interrupted after the command was done."
                                          : "Interrupted; no file was changed.");
    return exitStatus(Ending::Interrupted);
}

}  // namespace

int runProgram(const std::vector<std::string>& given) {
    // The long options that every program knows stand alone.
    if (given.size() == 1 && given[0] == "--version") {
        return showVersion(Terminal(true, std::nullopt));
    }
    const bool help = given.size() == 1 && given[0] == "--help";
    const std::vector<std::string> argv = help ? std::vector<std::string>{"-h"} : given;
    Arguments args = parseArguments(argv);
    const auto passFd = passphraseFd();
    const std::optional<int> givenFd = passFd ? *passFd : std::nullopt;
    Terminal terminal(args.batch, givenFd);
    if (auto status = endedByCommandLine(args, argv, terminal)) {
        return *status;
    }
    if (auto status = endedByEnvironment(passFd, terminal)) {
        return *status;
    }
    installInterruptHandlers();
    // In filter mode standard input is the data; PGPPASSFD=0 gives the pass
    // phrase as its first line, taken before the data is read.
    if (givenFd == STDIN_FILENO && args.filter && mayAskPassphrase(args) &&
        !terminal.takePassphraseAhead()) {
        return exitStatus(Ending::Failure);
    }
    const CommandRun run = runInKeyDirectory(args, terminal);
    if (interrupted()) {
        return interruptedAfter(run, terminal);
    }
    return run.result;
}

}  // namespace pgp
