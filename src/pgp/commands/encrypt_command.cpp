#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "os/unique_fd.h"
#include "pgp/base/files.h"
#include "pgp/base/pending_file.h"
#include "pgp/base/spool.h"
#include "pgp/base/text.h"
#include "pgp/commands/pgp_commands.h"
#include "pgp/commands/recipients.h"
#include "pgp/gpg/progress_line.h"

namespace pgp {

namespace {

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

// How gpg is run on the input: its first run, and what may follow.
struct GpgPlan {
    std::vector<std::string> args;
    GpgAnswer answer;
    Rings rings = Rings::Public;
    // After a run that failed: the arguments of one more run, or nothing
    // when the failure stands (`said` set when its reason was said).
    std::function<std::optional<std::vector<std::string>>(const GpgOutcome&, bool& said)> retry;
    std::function<void()> succeeded;  // before the output is put in place
};

// One run of gpg with these arguments and answers, nothing after it.
GpgPlan onePass(std::vector<std::string> args, GpgAnswer answer) {
    GpgPlan plan;
    plan.args = std::move(args);
    plan.answer = std::move(answer);
    return plan;
}

// gpg's input and where its output waits until gpg has succeeded: the
// output file, put in place only then, or in filter mode a spool.
struct GpgIo {
    bool filter = false;
    os::UniqueFd in;
    std::string output;
    std::optional<PendingFile> pending;
    std::optional<Spool> spool;
};

// The input opened and the output made ready; false, with the reason said,
// when either cannot be.
bool prepareIo(Context& c, const std::string& file, GpgIo& io) {
    if (io.filter) {
        io.spool.emplace();
        if (!io.spool->ok()) {
            c.terminal.say("Cannot write " + io.spool->error());
            return false;
        }
        return true;
    }
    io.in = openInput(c, file);
    if (!io.in) {
        return false;
    }
    io.output = outputName(c, file);
    if (!outputAllowed(c, io.output, file)) {
        return false;
    }
    io.pending.emplace(io.output, Secrecy::Plain, Target::NamedOutput);
    // Output that can be made again skips the flush to disk; once the
    // original is to be wiped, it cannot.
    io.pending->setDurable(c.args.wipe);
    if (!io.pending->ok()) {
        c.terminal.say("Cannot write " + io.pending->error());
        return false;
    }
    return true;
}

bool holdsData(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) != 0 || st.st_size > 0;
}

// gpg run with `args` until it is done, a bad pass phrase tried again
// where the input can be read again.
GpgOutcome runPass(Context& c, std::vector<std::string> args, const GpgPlan& plan,
                   const std::string& file, GpgIo& io) {
    if (!io.filter) {
        args.insert(args.end(), {"--set-filename", baseName(file)});
    }
    args.insert(args.end(), {"--output", "-"});
    auto attempt = [&] {
        // Each try starts afresh: the input from its start, the output empty.
        if (io.in) {
            ::lseek(io.in.get(), 0, SEEK_SET);
        }
        // Only an output that holds a try's text is emptied: a file truncated
        // to nothing on ext4 is flushed to disk as it is closed, which would
        // cost a write of the whole output before pgp may end.
        if (io.pending && holdsData(io.pending->fd()) && ::ftruncate(io.pending->fd(), 0) == 0) {
            ::lseek(io.pending->fd(), 0, SEEK_SET);
        }
        if (io.spool) {
            io.spool->reset();
        }
        return runGpgInto(c, args, plan.answer, plan.rings, io.filter ? STDIN_FILENO : io.in.get(),
                          io.filter ? io.spool->fd() : io.pending->fd());
    };
    bool repeatable = !io.filter || ::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
    return runWithPassphraseTries(c, attempt, repeatable);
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
int writeThroughGpg(Context& c, const std::string& file, const GpgPlan& plan) {
    GpgIo io;
    io.filter = c.args.filter;
    if (!prepareIo(c, file, io)) {
        return kFailure;
    }
    auto out = runPass(c, plan.args, plan, file, io);
    bool said = false;
    if (!out.ok() && plan.retry) {
        if (auto again = plan.retry(out, said)) {
            out = runPass(c, *again, plan, file, io);
        }
    }
    if (!out.ok()) {
        if (!said) {
            c.terminal.say(
                out.status.badPassphrase
                    ? "Bad pass phrase, or the key could not be used; nothing was written."
                    : "GnuPG could not do it; nothing was written.");
        }
        return kFailure;
    }
    if (plan.succeeded) {
        plan.succeeded();
    }
    if (io.filter) {
        return io.spool->copyTo(STDOUT_FILENO) ? kSuccess : kFailure;
    }
    return putInPlace(c, *io.pending, io.output, file);
}

void addRecipients(std::vector<std::string>& args, const std::vector<ListedKey>& keys) {
    for (const auto& k : keys) {
        args.insert(args.end(), {"--recipient", k.fingerprint});
    }
}

// Encryption to keys chosen from the key file: gpg judges their validity by
// the store's trust as it encrypts, and its question about a key that is not
// valid is asked as pgp asks it. Where gpg refuses a key (switched off, say)
// or asks a question of its own trust model, its listing chooses again and
// gpg runs once more, as for keys chosen so from the start.
GpgPlan planFromFile(Context& c, RecipientChoice& choice, const std::vector<std::string>& args) {
    GpgPlan plan;
    plan.args = args;
    addRecipients(plan.args, choice.keys);
    plan.answer = recipientAnswer(c, choice, passphraseAnswer(c.terminal));
    plan.retry = [&c, &choice, args](const GpgOutcome& out,
                                     bool& said) -> std::optional<std::vector<std::string>> {
        // gpg refused a key, or asked what only its listing's choice (made
        // with every key checked) spares it: the listing chooses.
        const bool listingChooses = out.status.invalidRecipient || !out.unexpected.empty();
        if (choice.declined || !listingChooses) {
            sayRecipientsTo(c, choice, choice.keys.size());
            said = choice.declined;
            if (choice.declined) {
                c.terminal.say("Nothing was encrypted.");
            }
            return std::nullopt;
        }
        if (!chooseRecipients(c, choice)) {
            said = true;
            return std::nullopt;
        }
        std::vector<std::string> again = args;
        again.push_back("--always-trust");  // each key was checked and confirmed
        addRecipients(again, choice.keys);
        return again;
    };
    plan.succeeded = [&c, &choice] { sayRecipientsTo(c, choice, choice.keys.size()); };
    return plan;
}

// How gpg encrypts to the chosen names: in one run with keys taken from the
// key file where it names them and the input can be read twice (signing
// asks gpg's listing for the secret keys in any case); else with keys that
// gpg's listing chose and that were asked about first. False, with the
// reason said, when no key can be had.
bool planEncryption(Context& c, RecipientChoice& choice, const std::vector<std::string>& args,
                    bool sign, GpgPlan& plan) {
    bool rereadable = !c.args.filter || ::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
    if (auto fromFile = !sign && rereadable ? keysFromFile(c, choice.names) : std::nullopt) {
        choice.keys = std::move(*fromFile);
        plan = planFromFile(c, choice, args);
        return true;
    }
    if (!chooseRecipients(c, choice)) {
        return false;
    }
    plan.args = args;
    plan.args.push_back("--always-trust");  // each key was checked and confirmed above
    addRecipients(plan.args, choice.keys);
    plan.answer = passphraseAnswer(c.terminal);
    return true;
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
    RecipientChoice choice;  // the plan's answers and retry refer to it
    GpgPlan plan = onePass(modeArgs(c, encrypt, sign), passphraseAnswer(c.terminal));
    if (encrypt) {
        auto names = recipientNames(c, words);
        if (!names) {
            return kFailure;
        }
        choice.names = std::move(*names);
        if (!planEncryption(c, choice, modeArgs(c, encrypt, sign), sign, plan)) {
            return kFailure;
        }
    }
    if (sign) {
        std::string signer;
        if (!chooseSigner(c, signer)) {
            return kFailure;
        }
        plan.args.insert(plan.args.end(), {"--local-user", signer});
        plan.rings = Rings::WithSecret;
    }
    return writeThroughGpg(c, file, plan);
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
        return writeThroughGpg(c, file, onePass(args, passphraseAnswer(c.terminal)));
    }
    auto passphrase = c.terminal.askSecret(
        "You need a pass phrase to encrypt the file.\nEnter pass phrase: ", true);
    if (!passphrase) {
        c.terminal.say("No pass phrase; nothing was encrypted.");
        return kFailure;
    }
    return writeThroughGpg(c, file, onePass(args, passphraseAnswer(c.terminal, *passphrase)));
}

}  // namespace pgp
