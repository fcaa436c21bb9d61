#include "pgp/cli/program.h"

#include <unistd.h>

#include <cstdlib>

#include "os/write_all.h"
#include "pgp/base/files.h"
#include "pgp/base/interrupt.h"
#include "pgp/base/text.h"
#include "pgp/cli/usage.h"
#include "pgp/cli/version.h"
#include "pgp/commands/pgp_commands.h"
#include "pgp/options/arguments.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

constexpr int kUsageError = 2;
constexpr int kInterrupted = 130;

bool isKeyAction(Action a) {
    return a != Action::Usage && a != Action::Encrypt && a != Action::Sign &&
           a != Action::Conventional && a != Action::Decrypt;
}

// -1 for none, -2 for a value that is not a descriptor.
int passphraseFd() {
    const char* text = std::getenv("PGPPASSFD");
    if (text == nullptr || *text == '\0') {
        return -1;
    }
    char* end = nullptr;
    long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1024) {
        return -2;
    }
    return static_cast<int>(fd);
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

}  // namespace

int runProgram(const std::vector<std::string>& given) {
    // The long options that every program knows stand alone.
    if (given.size() == 1 && given[0] == "--version") {
        return showVersion(Terminal(true, -1));
    }
    const bool help = given.size() == 1 && given[0] == "--help";
    const std::vector<std::string> argv = help ? std::vector<std::string>{"-h"} : given;
    Arguments args = parseArguments(argv);
    int passFd = passphraseFd();
    Terminal terminal(args.batch, passFd < 0 ? -1 : passFd);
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
    if (args.action == Action::Usage) {
        // Asked for (a bare pgp, -h, --help): on standard output, so that it
        // can be paged; otherwise it answers a command line that named no command.
        if (argv.empty() || args.letters == "h") {
            return os::writeAll(1, kUsage) ? kSuccess : kFailure;
        }
        terminal.sayRaw(kUsage);
        return kUsageError;
    }
    if (passFd == -2) {
        terminal.say("PGPPASSFD must be the number of an open descriptor.");
        return kUsageError;
    }
    if (std::string problem = passFd >= 0 ? passphraseFdProblem(passFd) : ""; !problem.empty()) {
        terminal.say(problem);
        return kUsageError;
    }
    if (std::getenv("PGPPASS") != nullptr) {
        terminal.say(
            "PGPPASS is ignored: a pass phrase is never taken from the environment."
            " Type it when asked, or use PGPPASSFD.");
    }
    installInterruptHandlers();
    // In filter mode standard input is the data; PGPPASSFD=0 gives the pass
    // phrase as its first line, taken before the data is read.
    if (passFd == STDIN_FILENO && args.filter && mayAskPassphrase(args) &&
        !terminal.takePassphraseAhead()) {
        return kFailure;
    }
    std::string dir, pubring, error;
    keyPlace(args, dir, pubring);
    int result = kFailure;
    bool changed = false;
    {
        bool firstKey = args.action == Action::KeyGenerate || args.action == Action::KeyAdd;
        auto session = openSession(terminal, dir, pubring, error, firstKey, agentUse(args));
        if (!session) {
            terminal.say(error);
        } else {
            Context context{args, terminal, *session, readConfig(dir)};
            result = dispatch(context);
            if (result == kSuccess) {
                session->keepLearned();
            }
            changed = session->changedFiles();
        }
    }
    if (interrupted()) {
        terminal.say(changed
                         ? "Interrupted after the keyrings were changed; the change is complete."
                     : result == kSuccess ? "Interrupted after the command was done."
                                          : "Interrupted; no file was changed.");
        return kInterrupted;
    }
    return result;
}

}  // namespace pgp
