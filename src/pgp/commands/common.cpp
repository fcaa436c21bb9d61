/*
 * Gives the commands their common steps: answering gpg's pass-phrase questions, repeating a run
 * after a bad one, showing keys, clearing an output for writing and finding a key by user id. A
 * command puts the answer from passphraseAnswer into its gpg job and wraps the run in
 * runWithPassphraseTries. outputAllowed and chooseKey explain a refusal on the terminal
 * themselves, so their callers need only stop.
 */
#include <unistd.h>

#include <cerrno>

#include "os/write_all.h"
#include "pgp/base/files.h"
#include "pgp/base/interrupt.h"
#include "pgp/base/pending_file.h"
#include "pgp/base/text.h"
#include "pgp/commands/pgp_commands.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

constexpr int kPassphraseTries = 3;

std::string passphrasePrompt(const RunStatus& sofar) {
    // Tested first because a message under a plain pass phrase has no key to name.
    if (sofar.symmetric) {
        return "Enter the pass phrase for this message: ";
    }
    if (!sofar.hintKeyId.empty()) {
        return "You need a pass phrase to unlock the secret key for\n\"" +
               util::visibleText(sofar.hintUserId) + "\" (key ID " + sofar.hintKeyId +
               ").\nEnter pass phrase: ";
    }
    return "Enter pass phrase: ";
}

bool isPassphraseQuestion(const StatusLine& q) {
    return q.status == Status::GetHidden && q.arg(0) == "passphrase.enter";
}

}  // namespace

GpgAnswer passphraseAnswer(Terminal& terminal, std::optional<SecretString> known) {
    // The terminal is held by reference and must outlive the returned answer; the known pass
    // phrase is copied in and given again at each such question.
    return [&terminal, known](const StatusLine& question,
                              const RunStatus& sofar) -> std::optional<SecretString> {
        if (!isPassphraseQuestion(question)) {
            return std::nullopt;
        }
        if (known) {
            return known;
        }
        return terminal.askSecret(passphrasePrompt(sofar), false);
    };
}

GpgOutcome runWithPassphraseTries(Context& c, const std::function<GpgOutcome()>& attempt,
                                  bool repeatable) {
    bool mayRetry = repeatable && !c.terminal.hasPassphraseFd() && !c.terminal.batch();
    for (int tries = 1;; ++tries) {
        // Each call has to start afresh, with its input rewound and earlier output dropped, since
        // only the last outcome is returned.
        GpgOutcome out = attempt();
        // With three bad pass phrases, the first two runs are each followed by the message below
        // and the third outcome is returned with badPassphrase still set, for the caller to
        // report.
        if (!out.status.badPassphrase || !mayRetry || tries == kPassphraseTries || interrupted()) {
            return out;
        }
        c.terminal.say("Bad pass phrase; try again.");
    }
}

void showKeyLine(Terminal& terminal, const ListedKey& key) {
    std::string state;
    if (key.revoked()) {
        state = "  *** KEY REVOKED ***";
    }
    if (key.expired()) {
        state = "  (expired)";
    }
    if (key.disabled()) {
        state += "  [switched off]";
    }
    std::string line = std::string(key.secret ? "sec" : "pub") + " " + std::to_string(key.bits) +
                       "-bit " + algorithmName(key.algorithm) + ", key ID " + key.keyId +
                       ", created " + showDate(key.created) + state;
    terminal.say(line);
    for (const auto& u : key.userIds) {
        terminal.say("    " + u.text);
    }
}

void showKeyWithFingerprint(Terminal& terminal, const ListedKey& key) {
    showKeyLine(terminal, key);
    terminal.say("    Key fingerprint = " + showFingerprint(key.fingerprint));
}

bool outputAllowed(Context& c, const std::string& output, const std::string& input) {
    // Comes before args.force is looked at, so force skips only the overwrite question and cannot
    // let the input be replaced. An empty input name means there is no file to compare.
    if (!input.empty() && sameFile(output, input)) {
        c.terminal.say("The output file " + output +
                       " would be the input file itself; nothing was written.");
        return false;
    }
    if (isDirectory(output)) {
        c.terminal.say("The output " + output + " is a directory; nothing was written.");
        return false;
    }
    // A device or FIFO is written into: no file is overwritten.
    if (pathExists(output) && !isDeviceOrFifo(output) && !c.args.force &&
        !c.terminal.confirm("Output file '" + util::visibleText(output) +
                            "' already exists. Overwrite it")) {
        c.terminal.say("Not overwritten; nothing was written.");
        return false;
    }
    return true;
}

bool writeStandardOutput(std::string_view data) {
    return os::writeAll(STDOUT_FILENO, data);
}

std::optional<std::string> askUserId(Context& c, const std::string& prompt) {
    auto line = c.terminal.askLine(prompt);
    // End of input and an empty line count alike as no answer.
    if (!line || line->empty()) {
        c.terminal.say("No user id given.");
        return std::nullopt;
    }
    return line;
}

const ListedKey* chooseKey(Context& c, const std::vector<ListedKey>& keys, std::string userId,
                           const std::string& what) {
    if (userId.empty()) {
        auto typed = askUserId(c, "Enter the user id of " + what + ": ");
        if (!typed) {
            return nullptr;
        }
        userId = *typed;
    }
    auto found = matchKeys(keys, userId);
    if (found.empty()) {
        c.terminal.say("No key matches the user id \"" + userId + "\".");
        return nullptr;
    }
    return found.front();
}

}  // namespace pgp
