#include <fcntl.h>
#include <unistd.h>

#include "openpgp/packets.h"
#include "os/unique_fd.h"
#include "pgp/commands.h"
#include "pgp/files.h"
#include "pgp/progress_line.h"
#include "pgp/signature_report.h"
#include "pgp/spool.h"
#include "pgp/text.h"

// Decryption and signature checks: classify the input, choose where the
// output goes, run gpg, judge its results, deliver the output.

namespace pgp {

namespace {

using openpgp::MessageShape;

constexpr size_t kStartSize = 1 << 16;  // enough of a file to tell its kind
constexpr size_t kLeadingPackets = 8;
constexpr std::string_view kArmourLead = "-----BEGIN PGP ";
// The most text that is shown on the screen alone (-m, a message for the eyes
// only): more than anyone reads on a screen, and a bound on the spool.
constexpr size_t kShownLimit = size_t{16} << 20;

// What a PGP file is, from its start: armour by its header line and the
// packets inside it, binary data by its packets.
MessageShape shapeOfStart(std::string_view start) {
    size_t at = start.find(kArmourLead);
    if (at == std::string_view::npos || openpgp::firstPacketTag(start) >= 0) {
        return openpgp::shapeOf(openpgp::leadingPacketTags(start, kLeadingPackets));
    }
    std::string_view header = start.substr(at, start.find('\n', at) - at);
    if (startsWith(header, "-----BEGIN PGP SIGNED MESSAGE")) {
        return MessageShape::Signed;
    }
    if (startsWith(header, "-----BEGIN PGP PUBLIC KEY BLOCK") ||
        startsWith(header, "-----BEGIN PGP PRIVATE KEY BLOCK")) {
        return MessageShape::Keys;
    }
    std::string binary = openpgp::dearmouredStart(start.substr(at), kStartSize / 2);
    return openpgp::shapeOf(openpgp::leadingPacketTags(binary, kLeadingPackets));
}

// The start of a file for ShapeOfStart: its first piece, or the piece from its
// first armour line on when text comes before the armour.
std::optional<std::string> startOf(const std::string& file, std::string& error) {
    auto start = readPart(file, 0, kStartSize, error);
    if (!start || start->find(kArmourLead) != std::string::npos ||
        openpgp::firstPacketTag(*start) >= 0) {
        return start;
    }
    if (auto at = findInFile(file, kArmourLead)) {
        return readPart(file, *at, kStartSize, error);
    }
    return start;
}

struct Input {
    std::string file;            // in filter mode the spool of standard input
    std::string bytes;           // the file's start
    std::optional<Spool> spool;  // standard input in filter mode
    MessageShape shape = MessageShape::Unknown;
    bool encrypted() const { return shape == MessageShape::Encrypted; }
};

// The file named on the command line, or the same name with .pgp or .asc.
std::optional<std::string> inputFile(Context& c) {
    if (c.args.words.empty()) {
        c.terminal.say("Which file? Give the file name.");
        return std::nullopt;
    }
    std::string file = c.args.words.front();
    for (const char* ext : {"", ".pgp", ".asc"}) {
        if (pathExists(file + ext) && !isDirectory(file + ext)) {
            return file + ext;
        }
    }
    return file;
}

std::optional<Input> readInput(Context& c) {
    Input in;
    std::string error;
    if (c.args.filter) {
        in.spool.emplace();
        if (!in.spool->ok() || !in.spool->fill(STDIN_FILENO)) {
            c.terminal.say("Cannot keep " + in.spool->error());
            return std::nullopt;
        }
        in.file = in.spool->path();
    } else {
        auto named = inputFile(c);
        if (!named) {
            return std::nullopt;
        }
        in.file = *named;
    }
    auto start = startOf(in.file, error);
    if (!start) {
        c.terminal.say("Cannot read the file " + error + ".");
        return std::nullopt;
    }
    in.bytes = std::move(*start);
    in.shape = shapeOfStart(in.bytes);
    return in;
}

// Where the decrypted text goes while gpg works: into a temporary file beside
// the output, or into the spool when it is only to be shown (-m, or a message
// for the eyes only, which is never written to an output file) or goes to
// standard output, or nowhere. A text only to be shown has a limit.
class PlainSink {
  public:
    enum class Where { Undecided, File, Spooled, Nowhere };
    PlainSink(PendingFile* file, Spool* spool, Where where, bool shownOnly,
              const DecryptHandler& decrypt)
        : file_(file), spool_(spool), where_(where), shownOnly_(shownOnly), decrypt_(decrypt) {}

    bool take(std::string_view data) {
        if (where_ == Where::Undecided && !decide(data.size())) {
            return false;
        }
        if (where_ == Where::File) {
            return file_->write(data);
        }
        if (where_ == Where::Spooled) {
            return spool(data);
        }
        if (where_ == Where::Undecided) {
            held_.append(data);
        }
        return true;
    }
    bool tooLarge() const { return tooLarge_; }

  private:
    // gpg names the literal data before it writes any; until then it is held.
    bool decide(size_t more) {
        constexpr size_t kUnnamedLimit = 1 << 20;
        const auto& literal = decrypt_.result().literal;
        if (!literal && held_.size() + more < kUnnamedLimit) {
            return true;
        }
        where_ = literal && literal->eyesOnly() ? Where::Spooled : Where::File;
        std::string first;
        first.swap(held_);
        return first.empty() || take(first);
    }
    bool spool(std::string_view data) {
        const auto& literal = decrypt_.result().literal;
        bool shown = shownOnly_ || (literal && literal->eyesOnly());
        if (shown && spooled_ + data.size() > kShownLimit) {
            tooLarge_ = true;
            return false;
        }
        spooled_ += data.size();
        return spool_->write(data);
    }

    PendingFile* file_;
    Spool* spool_;
    Where where_;
    bool shownOnly_;
    const DecryptHandler& decrypt_;
    std::string held_;
    size_t spooled_ = 0;
    bool tooLarge_ = false;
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

void showPaged(Context& c, const Spool& text) {
    if (text.rewind()) {
        c.terminal.page(text.fd());
    }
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

// pgp SIGFILE [DATAFILE]: the signed file is DATAFILE, else SIGFILE less its
// extension, else asked for.
int checkDetached(Context& c, const std::string& file) {
    std::string data = c.args.words.size() > 1 ? c.args.words[1] : withoutExtension(file);
    if (data == file || !pathExists(data)) {
        auto typed = c.terminal.askLine("The signed file " + visible(data) +
                                        " is not there. Name of the signed file: ");
        if (!typed || typed->empty()) {
            c.terminal.say("No signed file; the signature was not checked.");
            return kFailure;
        }
        data = *typed;
    }
    VerifyHandler verify;
    GpgJob job;
    job.args = {"--verify", "--", file, data};
    job.handlers = {&verify};
    c.session.gpg(Rings::WithSecret).run(job);
    c.terminal.say("Signed file: " + data);
    return reportSignatures(c.terminal, verify.result(), c.session.version3KeyIds()) ? kSuccess
                                                                                     : kFailure;
}

bool decryptionFailed(const DecryptResult& d, const GpgOutcome& out, bool onlyKeyMissing) {
    return !d.succeeded() || !(out.ok() || onlyKeyMissing);
}

// Signatures whose keys are missing make gpg exit 2, yet the text is sound.
bool onlyKeysAreMissing(const GpgOutcome& out, const VerifyResult& v) {
    if (out.exitCode != 2 || !out.unexpected.empty() || v.signatures.empty()) {
        return false;
    }
    for (const auto& s : v.signatures) {
        if (s.verdict == Verdict::Bad) {
            return false;
        }
    }
    return true;
}

void sayWhyNotDecrypted(Context& c, const DecryptResult& d, const RunStatus& status) {
    if (status.badPassphrase) {
        c.terminal.say("Cannot decrypt: bad pass phrase.");
    } else if (d.noSecretKey) {
        c.terminal.say("Cannot decrypt: the message is not for any of your keys.");
    } else if (d.encrypted && !d.integrityProtected && !d.okay) {
        c.terminal.say(
            "Cannot decrypt: the message has no integrity check, and GnuPG refuses such"
            " messages as unsafe.");
    } else {
        c.terminal.say(
            "Cannot decrypt: the message is damaged, has been changed, or is not for any of"
            " your keys.");
    }
    c.terminal.say("No output was written.");
}

// The output file's name: -o, else the stored name with -p (beside FILE),
// else FILE less its extension.
std::string outputName(Context& c, const std::string& file, const std::string& stored) {
    std::string output = c.args.output.value_or(withoutExtension(file));
    if (c.args.keepName && !c.args.output) {
        if (auto name = safeStoredName(stored, dirName(file), c.session.keyDir())) {
            output = dirName(file) + "/" + *name;
        } else if (!stored.empty()) {
            c.terminal.say("The stored file name \"" + visible(stored) +
                           "\" is not used; the output goes to " + output + ".");
        }
    }
    return output;
}

// The signed message that -d keeps, checked by gpg as it stands in `path`.
VerifyResult checkUnwrapped(Context& c, const std::string& path) {
    VerifyHandler verify;
    os::UniqueFd in = os::openFile(path.c_str(), O_RDONLY);
    if (!in) {
        return {};
    }
    GpgJob check;
    check.args = {"--verify"};
    check.inputFd = in.get();
    check.handlers = {&verify};
    c.session.gpg(Rings::WithSecret).run(check);
    return verify.result();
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
    int deliver(const std::string& stored, int result);
    const char* deliveredAs() const {
        return keepsSignature() ? "Signed file: " : "Plaintext file: ";
    }
    bool keepsSignature() const { return unwrap_ || keepInput_; }

    Context& c_;
    const Arguments& a_;
    Input& in_;
    bool unwrap_ = false, keepInput_ = false;
    std::optional<PendingFile> pending_;
    Spool spooled_;  // text to be shown or to go to standard output
    PlainSink::Where where_ = PlainSink::Where::Spooled;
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
        return spooled_.ok();
    }
    pending_.emplace(a_.output.value_or(withoutExtension(in_.file)), Secrecy::Plain,
                     Target::NamedOutput);
    pending_->setDurable(false);
    if (!pending_->ok()) {
        c_.terminal.say("Cannot write " + pending_->error());
        return false;
    }
    where_ = keepInput_ ? PlainSink::Where::Nowhere
                        : (unwrap_ ? PlainSink::Where::File : PlainSink::Where::Undecided);
    return true;
}

std::optional<Run> Decryption::runGpg() {
    os::UniqueFd file;
    file = os::openFile(in_.file.c_str(), O_RDONLY);
    if (!file) {
        c_.terminal.say("Cannot read the file " + in_.file + ".");
        return std::nullopt;
    }
    Run r;
    auto attempt = [&] {
        // Each try starts afresh: the input from its start, the output empty.
        ::lseek(file.get(), 0, SEEK_SET);
        if (pending_ && ::ftruncate(pending_->fd(), 0) == 0) {
            ::lseek(pending_->fd(), 0, SEEK_SET);
        }
        if (spooled_.ok()) {
            spooled_.reset();
        }
        DecryptHandler decrypt;
        VerifyHandler verify;
        ProgressLine progress;
        PlainSink sink(pending_ ? &*pending_ : nullptr, &spooled_, where_, !a_.filter, decrypt);
        GpgJob job;
        job.args = {"--decrypt"};
        if (progress.wanted()) {
            job.args.insert(job.args.begin(), "--enable-progress-filter");
        }
        if (unwrap_) {
            job.args.insert(job.args.begin(), "--unwrap");
        }
        job.inputFd = file.get();
        job.sink = [&sink](std::string_view data) { return sink.take(data); };
        job.answer = passphraseAnswer(c_.terminal);
        job.handlers = {&decrypt, &verify, &progress};
        auto out = c_.session.gpg(Rings::WithSecret).run(job);
        r.decrypt = decrypt.result();
        r.verify = verify.result();
        r.tooLarge = sink.tooLarge();
        r.eyesOnly = r.decrypt.literal && r.decrypt.literal->eyesOnly();
        return out;
    };
    r.out = runWithPassphraseTries(c_, attempt);
    return r;
}

int Decryption::run() {
    if (!prepareOutput()) {
        return kFailure;
    }
    auto got = runGpg();
    if (!got) {
        return kFailure;
    }
    Run& r = *got;
    if (r.out.sinkFailed && r.tooLarge) {
        sayTooLarge(c_, r.eyesOnly);
        return kFailure;
    }
    if (r.out.sinkFailed) {
        c_.terminal.say("Cannot write " + (pending_ ? pending_->error() : spooled_.error()));
        c_.terminal.say("No output was written.");
        return kFailure;
    }
    bool onlyKeysMissing = onlyKeysAreMissing(r.out, r.verify);
    if (in_.encrypted() && decryptionFailed(r.decrypt, r.out, onlyKeysMissing)) {
        sayWhyNotDecrypted(c_, r.decrypt, r.out.status);
        return kFailure;
    }
    if (unwrap_) {
        r.verify = checkUnwrapped(c_, pending_->tempPath());
    }
    bool signedMessage = !r.verify.signatures.empty();
    bool good =
        !signedMessage || reportSignatures(c_.terminal, r.verify, c_.session.version3KeyIds());
    for (const auto& s : r.verify.signatures) {
        if (s.verdict == Verdict::Bad) {
            c_.terminal.say("No output was written.");
            return kFailure;
        }
    }
    if (!in_.encrypted() && !signedMessage) {
        c_.terminal.say("The file is neither encrypted nor signed.");
    }
    if (!in_.encrypted() && !unwrap_ && !r.out.ok() && !onlyKeysMissing) {
        c_.terminal.say("GnuPG could not read the message; no output was written.");
        return kFailure;
    }
    std::string stored = unwrap_ || !r.decrypt.literal ? "" : r.decrypt.literal->name;
    return deliver(stored, good ? kSuccess : kFailure);
}

int Decryption::deliver(const std::string& stored, int result) {
    if (stored == "_CONSOLE") {
        if (!c_.terminal.confirm("This message is for your eyes only. Display now")) {
            c_.terminal.say("Not displayed; it is never written to a file.");
            return kFailure;
        }
        showPaged(c_, spooled_);
        c_.terminal.confirm("Press Enter when done; the screen is cleared then. Clear now");
        c_.terminal.writeTerminal("\033[H\033[2J\033[3J");
        return result;
    }
    if (a_.filter) {
        return (keepInput_ ? in_.spool->copyTo(STDOUT_FILENO) : spooled_.copyTo(STDOUT_FILENO))
                   ? result
                   : kFailure;
    }
    std::string output = outputName(c_, in_.file, stored);
    if (a_.showPager) {
        showPaged(c_, spooled_);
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
    if (input->shape == MessageShape::Keys) {
        c.terminal.say("This file holds keys.");
        std::string error;
        auto keys = readKeyFile(input->file, c.args.filter ? "standard input" : input->file, error);
        if (!keys) {
            c.terminal.say("Cannot read the file " + error + ".");
            return kFailure;
        }
        return addKeys(c, *keys, false);
    }
    if (input->shape == MessageShape::Unknown) {
        c.terminal.say("This is no PGP message, signature or key file.");
        return kFailure;
    }
    if (!c.args.filter && c.args.words.size() > 1 && input->shape != MessageShape::Detached) {
        c.terminal.say("The signature in " + input->file + " is not detached; " +
                       visible(c.args.words[1]) + " is not used.");
        return kFailure;
    }
    std::string error;
    if (!c.session.syncSecret(error)) {
        c.terminal.say(error);
        return kFailure;
    }
    if (input->shape == MessageShape::Detached && !c.args.filter) {
        return checkDetached(c, input->file);
    }
    return Decryption(c, *input).run();
}

}  // namespace pgp
