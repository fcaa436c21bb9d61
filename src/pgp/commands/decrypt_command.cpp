#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <optional>

#include "openpgp/armour.h"
#include "openpgp/packets.h"
#include "os/unique_fd.h"
#include "pgp/base/files.h"
#include "pgp/base/pending_file.h"
#include "pgp/base/spool.h"
#include "pgp/base/text.h"
#include "pgp/commands/decrypt_failure.h"
#include "pgp/commands/decrypt_input.h"
#include "pgp/commands/detached_signature.h"
#include "pgp/commands/key_history.h"
#include "pgp/commands/pgp_commands.h"
#include "pgp/commands/plain_sink.h"
#include "pgp/commands/signature_report.h"
#include "pgp/gpg/progress_line.h"
#include "util/visible_text.h"

// Decryption and signature checks: classify the input, choose where the
// output goes, run gpg, judge its results, deliver the output.

namespace pgp {

namespace {

using openpgp::MessageShape;

// Once gpg has the session key (DECRYPTION_INFO) it asks the agent nothing
// more: an agent that the command started may end while gpg decrypts the
// text, rather than after it.
class AgentRelease final : public StatusHandler {
  public:
    explicit AgentRelease(Session& session) : session_(session) {}
    void take(const StatusLine& line) override {
        if (line.status == Status::DecryptionInfo && !released_) {
            released_ = true;
            session_.agentNoLongerNeeded();
        }
    }

  private:
    Session& session_;
    bool released_ = false;
};

// The files of a key directory, which a stored name never replaces there.
constexpr std::string_view kKeyDirFiles[] = {"pubring.pgp", "secring.pgp", "trustdb.gpg",
                                             "config.txt"};

// A stored name that may be used as it stands in `dir`: its last part only,
// never a directory, a hidden name (".bashrc", ".."), a leading "-", control
// characters, or a file of the key directory when `dir` is that directory.
std::optional<std::string> safeStoredName(const std::string& stored, const std::string& dir,
                                          const std::string& keyDir) {
    std::string name = baseName(stored);
    if (name.empty() || name[0] == '.' || name[0] == '-' || name == "_CONSOLE" ||
        hasControlCharacter(name)) {
        return std::nullopt;
    }
    for (auto own : kKeyDirFiles) {
        if (name == own && sameFile(dir, keyDir)) {
            return std::nullopt;
        }
    }
    return name;
}

// The text in the file open at `fd`, from its start.
void showPaged(Context& c, int fd) {
    if (::lseek(fd, 0, SEEK_SET) == 0) {
        c.terminal.page(fd);
    }
}

size_t sizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

// The file system of the file open at `fd` is full. gpg that cannot write
// the text it decrypted says so only on its standard error, after a
// DECRYPTION_OKAY.
bool noRoomLeft(int fd) {
    constexpr unsigned long long kLeast = 64 * 1024;
    struct statvfs fs {};
    return ::fstatvfs(fd, &fs) == 0 &&
           static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kLeast;
}

// `output` made a copy of the file `from`.
bool writeOutput(Context& c, const std::string& output, const std::string& input,
                 const std::string& from, const char* what) {
    if (!outputAllowed(c, output, input)) {
        return false;
    }
    PendingFile file(output, Secrecy::Plain, Target::NamedOutput);
    file.setDurable(false);
    if (!file.ok() || !file.copyFrom(from) || !file.commit()) {
        c.terminal.say("Cannot write " + file.error());
        return false;
    }
    c.terminal.say(std::string(what) + output);
    return true;
}

void sayTooLarge(Context& c, bool eyesOnly) {
    c.terminal.say("The text is larger than " + std::to_string(kShownLimit >> 20) +
                   " MB: too much to be shown on the screen alone, so it was not shown.");
    c.terminal.say(eyesOnly ? "It is for your eyes only and pgp never writes such a text to a"
                              " file; if you mean to keep it, gpg --decrypt can write it."
                            : "Decrypt it into a file instead (without -m) and read that.");
}

// else FILE less its extension.
std::string outputName(Context& c, const std::string& file, const std::string& stored) {
    std::string output = c.args.output.value_or(withoutExtension(file));
    if (c.args.keepName && !c.args.output) {
        if (auto name = safeStoredName(stored, dirName(file), c.session.keyDir())) {
            output = dirName(file) + "/" + *name;
        } else if (!stored.empty()) {
            c.terminal.say("The stored file name \"" + util::visibleText(stored) +
                           "\" is not used; the output goes to " + output + ".");
        }
    }
    return output;
}

// One decryption run and everything it gives.
struct Run {
    GpgOutcome out;
    DecryptResult decrypt;
    VerifyResult verify;
    bool tooLarge = false;  // a text only to be shown went past its limit
    bool eyesOnly = false;
};

class Decryption {
  public:
    Decryption(Context& c, Input& input) : c_(c), a_(c.args), in_(input) {}
    int run();

  private:
    bool prepareOutput();
    std::optional<Run> runGpg();
    GpgOutcome attempt(int input, Run& r);
    int judge(Run& r);
    std::optional<int> refuseUnwritten(const Run& r);
    int textFd() const { return pending_ ? pending_->fd() : spooled_.fd(); }
    bool readUnwrapped(Run& r);
    int refuseBadSignatures(const VerifyResult& verify);
    int deliver(const std::string& stored, bool eyesOnly, int result);
    int showEyesOnly(int result);
    const char* deliveredAs() const {
        return keepsSignature() ? "Signed file: " : "Plaintext file: ";
    }
    bool keepsSignature() const { return unwrap_ || keepInput_; }

    Context& c_;
    const Arguments& a_;
    Input& in_;
    bool unwrap_ = false, keepInput_ = false;
    // gpg writes the text straight into its file (the output to be, or the
    // spool), which has no name until it is committed: no copy through pgp.
    bool direct_ = false;
    std::optional<PendingFile> pending_;
    Spool spooled_;  // text to be shown or to go to standard output
    PlainSink::Where where_ = PlainSink::Where::Spooled;
    PlainSink::Where otherwise_ = PlainSink::Where::File;
    // The text of a message kept signed (-d) when it is for the eyes only:
    // it is shown instead of being kept.
    std::optional<Spool> unwrappedText_;
};

bool Decryption::prepareOutput() {
    unwrap_ = a_.keepSignature && in_.encrypted() && !a_.showPager;
    keepInput_ = a_.keepSignature && !in_.encrypted();  // the signed message is FILE itself
    // Decrypted text goes to a temporary file beside the output (mode 0600
    // until complete) and replaces the output only once gpg has vouched for it.
    if (a_.filter || a_.showPager) {
        if (!spooled_.ok()) {
            c_.terminal.say("Cannot keep " + spooled_.error());
        }
        // A text only to be shown (-p) is cut off at its limit as it comes.
        direct_ = a_.filter;
        return spooled_.ok();
    }
    pending_.emplace(a_.output.value_or(withoutExtension(in_.file)), Secrecy::Plain,
                     Target::NamedOutput);
    pending_->setDurable(false);
    if (!pending_->ok()) {
        c_.terminal.say("Cannot write " + pending_->error());
        return false;
    }
    // A signed message kept as it is still needs its text when that is for
    // the eyes only.
    where_ = unwrap_ ? PlainSink::Where::File : PlainSink::Where::Undecided;
    otherwise_ = keepInput_ ? PlainSink::Where::Nowhere : PlainSink::Where::File;
    // A text for the eyes only may go there too while the file has no name:
    // it is shown from there and never committed.
    direct_ = !keepInput_ && pending_->nameless();
    return true;
}

std::optional<Run> Decryption::runGpg() {
    os::UniqueFd file = os::openFile(in_.file.c_str(), O_RDONLY);
    if (!file) {
        c_.terminal.say("Cannot read the file " + in_.file + ".");
        return std::nullopt;
    }
    Run r;
    r.out = runWithPassphraseTries(c_, [&] { return attempt(file.get(), r); });
    return r;
}

// One try: the input from its start, the output empty.
GpgOutcome Decryption::attempt(int input, Run& r) {
    ::lseek(input, 0, SEEK_SET);
    // Only a file that holds a try's text is emptied: a file truncated to
    // nothing on ext4 is flushed to disk as it is closed, which would cost
    // a write of the whole text before pgp may end.
    if (pending_ && sizeOf(pending_->fd()) > 0 && ::ftruncate(pending_->fd(), 0) == 0) {
        ::lseek(pending_->fd(), 0, SEEK_SET);
    }
    if (spooled_.ok() && spooled_.size() > 0) {
        spooled_.reset();
    }
    DecryptHandler decrypt;
    VerifyHandler verify;
    ProgressLine progress;
    AgentRelease agent(c_.session);
    PlainSink sink(pending_ ? &*pending_ : nullptr, &spooled_, where_, otherwise_, !a_.filter,
                   decrypt);
    GpgJob job;
    job.args = {"--decrypt"};
    if (progress.wanted()) {
        job.args.insert(job.args.begin(), "--enable-progress-filter");
    }
    if (unwrap_) {
        job.args.insert(job.args.begin(), "--unwrap");
    }
    job.inputFd = input;
    if (direct_) {
        job.outputFd = textFd();
        // gpg writes an output it is given by name in pieces twice the size of
        // those it writes to its standard output: its standard output named as
        // a descriptor, "-&1", halves the writes, and gpg opens nothing (a file
        // it opens with O_TRUNC is flushed to disk as it closes it).
        job.args.insert(job.args.begin(), {"--enable-special-filenames", "--output", "-&1"});
    } else {
        job.sink = [&sink](std::string_view data) { return sink.take(data); };
    }
    job.answer = passphraseAnswer(c_.terminal);
    job.handlers = {&decrypt, &verify, &progress, &agent};
    auto out = c_.session.gpg(Rings::WithSecret).run(job);
    r.decrypt = decrypt.result();
    r.verify = verify.result();
    r.eyesOnly = r.decrypt.literal && r.decrypt.literal->eyesOnly();
    r.tooLarge = direct_ ? r.eyesOnly && sizeOf(textFd()) > kShownLimit : sink.tooLarge();
    return out;
}

// The signed message that -d keeps, read by gpg as it stands where the
// decryption put it (the file to be, or the spool in filter mode): its
// signatures checked, its text taken only when it is for the eyes only.
bool Decryption::readUnwrapped(Run& r) {
    std::string path = pending_ ? pending_->tempPath() : spooled_.path();
    os::UniqueFd in = os::openFile(path.c_str(), O_RDONLY);
    unwrappedText_.emplace();
    if (!in || !unwrappedText_->ok()) {
        c_.terminal.say("Cannot read the decrypted message again; no output was written.");
        return false;
    }
    DecryptHandler decrypt;
    VerifyHandler verify;
    Spool& text = *unwrappedText_;
    size_t taken = 0;
    GpgJob check;
    check.args = {"--decrypt"};
    check.inputFd = in.get();
    check.sink = [&](std::string_view data) {
        const auto& literal = decrypt.result().literal;
        if (!literal || !literal->eyesOnly()) {
            return true;
        }
        taken += data.size();
        return taken <= kShownLimit && text.write(data);
    };
    check.handlers = {&decrypt, &verify};
    auto out = c_.session.gpg(Rings::WithSecret).run(check);
    r.verify = verify.result();
    r.eyesOnly = decrypt.result().literal && decrypt.result().literal->eyesOnly();
    if (out.sinkFailed) {
        if (taken > kShownLimit) {
            sayTooLarge(c_, true);
        } else {
            c_.terminal.say("Cannot keep " + text.error());
        }
        return false;
    }
    return true;
}

int Decryption::refuseBadSignatures(const VerifyResult& verify) {
    reportSignatures(c_.terminal, verify, c_.session.version3KeyIds());
    c_.terminal.say("No output was written.");
    return kFailure;
}

int Decryption::run() {
    if (!prepareOutput()) {
        return kFailure;
    }
    auto got = runGpg();
    return got ? judge(*got) : kFailure;
}

// A run whose text cannot be kept: too large, not written, a BAD signature
// (the verdict, whatever else went wrong with the text), or a full disk.
// Why, said; nothing when the text can be judged further.
std::optional<int> Decryption::refuseUnwritten(const Run& r) {
    if (r.tooLarge) {
        sayTooLarge(c_, r.eyesOnly);
        return kFailure;
    }
    if (r.out.sinkFailed) {
        c_.terminal.say("Cannot write " + (pending_ ? pending_->error() : spooled_.error()));
        c_.terminal.say("No output was written.");
        return kFailure;
    }
    if (r.verify.anyBad()) {
        return refuseBadSignatures(r.verify);
    }
    if (direct_ && r.decrypt.succeeded() && !r.out.ok() && noRoomLeft(textFd())) {
        std::string where = pending_ ? a_.output.value_or(withoutExtension(in_.file))
                                     : std::string("the decrypted text");
        c_.terminal.say("Cannot write " + where + ": no room left on the disk.");
        c_.terminal.say("No output was written.");
        return kFailure;
    }
    return std::nullopt;
}

// What gpg's run gives: a refusal with its reason, or the output delivered.
int Decryption::judge(Run& r) {
    if (auto refused = refuseUnwritten(r)) {
        return *refused;
    }
    bool onlyKeysMissing = onlyKeysAreMissing(r.out, r.verify);
    if (in_.encrypted() && decryptionFailed(r.decrypt, r.out, onlyKeysMissing)) {
        sayWhyNotDecrypted(c_, r.decrypt, r.out.status, in_.packets);
        return kFailure;
    }
    if (unwrap_ && !readUnwrapped(r)) {
        return kFailure;
    }
    if (r.verify.anyBad()) {
        return refuseBadSignatures(r.verify);
    }
    judgeByKeyHistory(c_.session, r.verify);
    bool signedMessage = !r.verify.signatures.empty();
    bool good =
        !signedMessage || reportSignatures(c_.terminal, r.verify, c_.session.version3KeyIds());
    if (!in_.encrypted() && !signedMessage) {
        c_.terminal.say("The file is neither encrypted nor signed.");
    }
    if (!in_.encrypted() && !unwrap_ && !r.out.ok() && !onlyKeysMissing) {
        c_.terminal.say("GnuPG could not read the message; no output was written.");
        return kFailure;
    }
    std::string stored = unwrap_ || !r.decrypt.literal ? "" : r.decrypt.literal->name;
    return deliver(stored, r.eyesOnly, good ? kSuccess : kFailure);
}

// A message for the eyes only is shown and never written to a file, on every
// path: kept signed (-d), filter mode and -p included.
int Decryption::showEyesOnly(int result) {
    if (!c_.terminal.confirm("This message is for your eyes only. Display now")) {
        c_.terminal.say("Not displayed; it is never written to a file.");
        return kFailure;
    }
    showPaged(c_, unwrappedText_ ? unwrappedText_->fd() : direct_ ? textFd() : spooled_.fd());
    c_.terminal.confirm("Press Enter when done; the screen is cleared then. Clear now");
    c_.terminal.writeTerminal("\033[H\033[2J\033[3J");
    return result;
}

int Decryption::deliver(const std::string& stored, bool eyesOnly, int result) {
    if (eyesOnly) {
        return showEyesOnly(result);
    }
    if (a_.filter) {
        return (keepInput_ ? in_.spool->copyTo(STDOUT_FILENO) : spooled_.copyTo(STDOUT_FILENO))
                   ? result
                   : kFailure;
    }
    std::string output = outputName(c_, in_.file, stored);
    if (a_.showPager) {
        showPaged(c_, spooled_.fd());
        if (!c_.terminal.confirm("Save this text to a file")) {
            return result;
        }
        std::string from = keepInput_ ? in_.file : spooled_.path();
        return writeOutput(c_, output, in_.file, from, deliveredAs()) ? result : kFailure;
    }
    if (keepInput_ && !pending_->copyFrom(in_.file)) {
        c_.terminal.say("Cannot write " + pending_->error());
        return kFailure;
    }
    if (!outputAllowed(c_, output, in_.file)) {
        return kFailure;
    }
    pending_->retarget(output);
    if (!pending_->commit()) {
        c_.terminal.say("Cannot write " + pending_->error());
        return kFailure;
    }
    c_.terminal.say(deliveredAs() + output);
    return result;
}

}  // namespace

int decrypt(Context& c) {
    auto input = readInput(c);
    if (!input) {
        return kFailure;
    }
    if (isArmouredStart(input->bytes) && !openpgp::armourHeadersEndWell(input->bytes)) {
        c.terminal.say(kDamagedArmour);
        return kFailure;
    }
    if (input->shape == MessageShape::Keys) {
        c.terminal.say("This file holds keys.");
        auto keys = readKeyFile(input->file, c.args.filter ? "standard input" : input->file);
        if (!keys) {
            c.terminal.say("Cannot read the file " + keys.error() + ".");
            return kFailure;
        }
        return addKeys(c, *keys, false);
    }
    if (input->shape == MessageShape::Unknown) {
        c.terminal.say("This is no PGP message, signature or key file.");
        return kFailure;
    }
    if (input->bytes.find(kSignedTextLead) != std::string::npos &&
        holdsSeveralSignedTexts(input->file)) {
        c.terminal.say("The file " + input->file +
                       " holds more than one signed text: which text a signature covers cannot"
                       " be told, so none is checked. No output was written.");
        return kFailure;
    }
    if (auto data = signedDataFile(c, *input); data && input->shape != MessageShape::Detached) {
        c.terminal.say("The signature in " + input->file + " is not detached: the file holds " +
                       (input->encrypted() ? "an encrypted" : "a signed") + " message itself. " +
                       util::visibleText(*data) + " is not used and is left as it is.");
        return kFailure;
    }
    if (auto synced = c.session.syncSecret(); !synced) {
        c.terminal.say(synced.error());
        return kFailure;
    }
    if (input->shape == MessageShape::Detached && !c.args.filter) {
        return checkDetached(c, input->file);
    }
    return Decryption(c, *input).run();
}

}  // namespace pgp
