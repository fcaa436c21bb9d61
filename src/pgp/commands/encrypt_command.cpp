#include <fcntl.h>
#include <unistd.h>

#include "os/unique_fd.h"
#include "pgp/base/files.h"
#include "pgp/base/pending_file.h"
#include "pgp/base/spool.h"
#include "pgp/base/text.h"
#include "pgp/commands/pgp_commands.h"
#include "pgp/gpg/progress_line.h"

namespace pgp {

namespace {

// Why a matching key cannot take a message, or empty when it can.
std::string unusable(const ListedKey& k) {
    if (k.revoked()) {
        return "revoked";
    }
    if (k.expired()) {
        return "expired";
    }
    if (k.disabled()) {
        return "switched off";
    }
    if (!k.canEncrypt()) {
        return "not able to encrypt";
    }
    return "";
}

bool chooseRecipients(Context& c, std::vector<std::string> names,
                      std::vector<std::string>& fingerprints) {
    if (names.empty()) {
        auto typed = askUserId(c, "Enter the user id of the recipient: ");
        if (!typed) {
            return false;
        }
        names.push_back(*typed);
    }
    auto keys = c.session.listPublic(false);
    for (const auto& name : names) {
        auto found = matchKeys(keys, name);
        const ListedKey* chosen = nullptr;
        std::string reason;
        for (const auto* k : found) {
            std::string why = unusable(*k);
            if (why.empty()) {
                chosen = k;
                break;
            }
            if (reason.empty()) {
                reason = why;
            }
        }
        if (chosen == nullptr) {
            c.terminal.say(found.empty() ? "No public key matches the recipient \"" + name + "\"."
                                         : "The key for \"" + name + "\" is " + reason + ".");
            c.terminal.say("Nothing was encrypted.");
            return false;
        }
        c.terminal.say("Recipient \"" + name + "\": key ID " + chosen->keyId + ", \"" +
                       chosen->primaryUserId() + "\".");
        if (!chosen->valid()) {
            c.terminal.say(
                "WARNING: this key is not certified by anyone you trust, so it may"
                " not belong to that person.");
            if (!c.terminal.confirm("Are you sure you want to use this public key")) {
                c.terminal.say("Nothing was encrypted.");
                return false;
            }
        }
        fingerprints.push_back(chosen->fingerprint);
    }
    return true;
}

bool chooseSigner(Context& c, std::string& fingerprint) {
    if (auto synced = c.session.syncSecret(); !synced) {
        c.terminal.say(synced.error());
        return false;
    }
    auto keys = c.session.listSecret();
    std::string wanted = c.args.signer.value_or(c.config.myName);
    if (wanted.empty()) {
        wanted = c.session.defaultKey().value_or("");
    }
    const ListedKey* key = nullptr;
    for (const auto* k : matchKeys(keys, wanted)) {
        if (!k->revoked() && !k->expired() && k->canSign()) {
            key = k;
            break;
        }
    }
    if (key == nullptr) {
        c.terminal.say(keys.empty() ? "There is no secret key to sign with in " +
                                          c.session.secringPath() + "."
                                    : "No usable secret key matches \"" + wanted + "\".");
        return false;
    }
    c.terminal.say("Signing with key ID " + key->keyId + ", \"" + key->primaryUserId() + "\".");
    fingerprint = key->fingerprint;
    return true;
}

std::string outputName(const Context& c, const std::string& file) {
    if (c.args.output) {
        return *c.args.output;
    }
    if (c.args.detached) {
        return replaceExtension(file, c.args.armour ? ".asc" : ".sig");
    }
    return replaceExtension(file, c.args.armour ? ".asc" : ".pgp");
}

std::vector<std::string> modeArgs(const Context& c, bool encrypt, bool sign) {
    const Arguments& a = c.args;
    std::vector<std::string> args;
    if (a.armour) {
        args.push_back("--armor");
    }
    if (a.text) {
        args.push_back("--textmode");
    }
    if (a.eyesOnly) {
        args.push_back("--for-your-eyes-only");
    }
    if (a.detached) {
        args.push_back("--detach-sign");
    } else if (sign && !encrypt && a.text && a.armour && a.clearSig.value_or(c.config.clearSig)) {
        args.push_back("--clearsign");
    } else {
        if (sign) {
            args.push_back("--sign");
        }
        if (encrypt) {
            args.push_back("--encrypt");
        }
    }
    return args;
}

// The input file, open for reading; an invalid descriptor (with the reason
// said) when it cannot be read. Only a regular file is read: a FIFO would
// keep pgp waiting for a writer, a device such as /dev/zero never ends.
os::UniqueFd openInput(Context& c, const std::string& file) {
    auto in = openRegularFile(file);
    if (!in) {
        c.terminal.say("Cannot read the file " + in.error() + ".");
        return os::UniqueFd();
    }
    return std::move(*in);
}

// One run of gpg from `inputFd` into `outputFd`, its progress shown when the
// terminal shows it.
GpgOutcome runGpgInto(Context& c, const std::vector<std::string>& args, const GpgAnswer& answer,
                      Rings rings, int inputFd, int outputFd) {
    ProgressLine progress;
    GpgJob job;
    job.args = args;
    if (progress.wanted()) {
        job.args.insert(job.args.begin(), "--enable-progress-filter");
    }
    job.inputFd = inputFd;
    job.outputFd = outputFd;
    job.answer = answer;
    job.handlers = {&progress};
    return c.session.gpg(rings).run(job);
}

// The output of a run that succeeded, put in place as `output`; then the
// input wiped when asked.
int putInPlace(Context& c, PendingFile& pending, const std::string& output,
               const std::string& file) {
    if (!pending.commit()) {
        c.terminal.say("Cannot write " + pending.error());
        return kFailure;
    }
    c.terminal.say("Output file: " + output);
    if (c.args.wipe) {
        if (auto wiped = wipeFile(file); !wiped) {
            c.terminal.say("Could not wipe " + wiped.error());
            return kFailure;
        }
        c.terminal.say("File " + file + " wiped and removed.");
    }
    return kSuccess;
}

// Runs gpg on the input (a file, or standard input in filter mode) and puts
// its output in place only once gpg has succeeded; then wipes when asked.
int writeThroughGpg(Context& c, const std::string& file, std::vector<std::string> args,
                    GpgAnswer answer, Rings rings) {
    bool filter = c.args.filter;
    os::UniqueFd in;
    if (!filter) {
        in = openInput(c, file);
        if (!in) {
            return kFailure;
        }
        args.insert(args.end(), {"--set-filename", baseName(file)});
    }
    args.insert(args.end(), {"--output", "-"});
    std::string output = filter ? "" : outputName(c, file);
    if (!filter && !outputAllowed(c, output, file)) {
        return kFailure;
    }
    std::optional<PendingFile> pending;
    Spool spool;  // filter mode's output until gpg has succeeded
    if (filter && !spool.ok()) {
        c.terminal.say("Cannot write " + spool.error());
        return kFailure;
    }
    if (!filter) {
        pending.emplace(output, Secrecy::Plain, Target::NamedOutput);
        // Output that can be made again skips the flush to disk; once the
        // original is to be wiped, it cannot.
        pending->setDurable(c.args.wipe);
        if (!pending->ok()) {
            c.terminal.say("Cannot write " + pending->error());
            return kFailure;
        }
    }
    auto attempt = [&] {
        // Each try starts afresh: the input from its start, the output empty.
        if (in) {
            ::lseek(in.get(), 0, SEEK_SET);
        }
        if (pending && ::ftruncate(pending->fd(), 0) == 0) {
            ::lseek(pending->fd(), 0, SEEK_SET);
        }
        if (filter) {
            spool.reset();
        }
        return runGpgInto(c, args, answer, rings, filter ? STDIN_FILENO : in.get(),
                          filter ? spool.fd() : pending->fd());
    };
    bool repeatable = !filter || ::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
    auto out = runWithPassphraseTries(c, attempt, repeatable);
    if (!out.ok()) {
        c.terminal.say(out.status.badPassphrase
                           ? "Bad pass phrase, or the key could not be used; nothing was written."
                           : "GnuPG could not do it; nothing was written.");
        return kFailure;
    }
    if (filter) {
        return spool.copyTo(STDOUT_FILENO) ? kSuccess : kFailure;
    }
    return putInPlace(c, *pending, output, file);
}

}  // namespace

int encryptOrSign(Context& c) {
    const Arguments& a = c.args;
    std::vector<std::string> words = a.words;
    std::string file;
    if (!a.filter) {
        if (words.empty()) {
            c.terminal.say("Which file? Give the file name after the option.");
            return kFailure;
        }
        file = words.front();
        words.erase(words.begin());
    }
    if (!a.filter && !openInput(c, file)) {
        return kFailure;  // before any recipient is asked about
    }
    bool encrypt = a.action == Action::Encrypt;
    bool sign = a.sign;
    if (!encrypt && !words.empty()) {
        c.terminal.say(
            "Note: the user ids after the file are not used when only signing"
            " (add e to encrypt to them).");
    }
    std::vector<std::string> args = modeArgs(c, encrypt, sign);
    if (encrypt) {
        std::vector<std::string> recipients;
        if (!chooseRecipients(c, words, recipients)) {
            return kFailure;
        }
        args.push_back("--always-trust");  // each key was checked and confirmed above
        for (const auto& r : recipients) {
            args.insert(args.end(), {"--recipient", r});
        }
    }
    if (sign) {
        std::string signer;
        if (!chooseSigner(c, signer)) {
            return kFailure;
        }
        args.insert(args.end(), {"--local-user", signer});
    }
    return writeThroughGpg(c, file, args, passphraseAnswer(c.terminal),
                           sign ? Rings::WithSecret : Rings::Public);
}

int conventional(Context& c) {
    if (!c.args.filter && c.args.words.empty()) {
        c.terminal.say("Which file? Give the file name after the option.");
        return kFailure;
    }
    std::string file = c.args.filter ? "" : c.args.words.front();
    if (!c.args.filter && !openInput(c, file)) {
        return kFailure;  // before the pass phrase is asked for
    }
    std::vector<std::string> args = modeArgs(c, false, false);
    args.push_back("--symmetric");
    if (c.session.pinentryAsks()) {
        // The user's pinentry asks for it, and again to be sure.
        return writeThroughGpg(c, file, args, passphraseAnswer(c.terminal), Rings::Public);
    }
    auto passphrase = c.terminal.askSecret(
        "You need a pass phrase to encrypt the file.\nEnter pass phrase: ", true);
    if (!passphrase) {
        c.terminal.say("No pass phrase; nothing was encrypted.");
        return kFailure;
    }
    return writeThroughGpg(c, file, args, passphraseAnswer(c.terminal, *passphrase), Rings::Public);
}

}  // namespace pgp
