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
MessageShape ShapeOfStart(std::string_view start) {
    size_t at = start.find(kArmourLead);
    if (at == std::string_view::npos || openpgp::FirstPacketTag(start) >= 0)
        return openpgp::ShapeOf(openpgp::LeadingPacketTags(start, kLeadingPackets));
    std::string_view header = start.substr(at, start.find('\n', at) - at);
    if (StartsWith(header, "-----BEGIN PGP SIGNED MESSAGE"))
        return MessageShape::Signed;
    if (StartsWith(header, "-----BEGIN PGP PUBLIC KEY BLOCK") ||
        StartsWith(header, "-----BEGIN PGP PRIVATE KEY BLOCK")) {
        return MessageShape::Keys;
    }
    std::string binary = openpgp::DearmouredStart(start.substr(at), kStartSize / 2);
    return openpgp::ShapeOf(openpgp::LeadingPacketTags(binary, kLeadingPackets));
}

// The start of a file for ShapeOfStart: its first piece, or the piece from its
// first armour line on when text comes before the armour.
std::optional<std::string> StartOf(const std::string& file, std::string& error) {
    auto start = ReadPart(file, 0, kStartSize, error);
    if (!start || start->find(kArmourLead) != std::string::npos ||
        openpgp::FirstPacketTag(*start) >= 0)
        return start;
    if (auto at = FindInFile(file, kArmourLead))
        return ReadPart(file, *at, kStartSize, error);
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
std::optional<std::string> InputFile(Context& c) {
    if (c.args.words.empty()) {
        c.terminal.say("Which file? Give the file name.");
        return std::nullopt;
    }
    std::string file = c.args.words.front();
    for (const char* ext : {"", ".pgp", ".asc"}) {
        if (PathExists(file + ext) && !IsDirectory(file + ext))
            return file + ext;
    }
    return file;
}

std::optional<Input> ReadInput(Context& c) {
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
        auto named = InputFile(c);
        if (!named)
            return std::nullopt;
        in.file = *named;
    }
    auto start = StartOf(in.file, error);
    if (!start) {
        c.terminal.say("Cannot read the file " + error + ".");
        return std::nullopt;
    }
    in.bytes = std::move(*start);
    in.shape = ShapeOfStart(in.bytes);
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
        if (where_ == Where::Undecided && !decide(data.size()))
            return false;
        if (where_ == Where::File)
            return file_->write(data);
        if (where_ == Where::Spooled)
            return spool(data);
        if (where_ == Where::Undecided)
            held_.append(data);
        return true;
    }
    bool tooLarge() const { return tooLarge_; }

  private:
    // gpg names the literal data before it writes any; until then it is held.
    bool decide(size_t more) {
        constexpr size_t kUnnamedLimit = 1 << 20;
        const auto& literal = decrypt_.result().literal;
        if (!literal && held_.size() + more < kUnnamedLimit)
            return true;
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
std::optional<std::string> SafeStoredName(const std::string& stored, const std::string& dir,
                                          const std::string& keyDir) {
    std::string name = BaseName(stored);
    if (name.empty() || name[0] == '.' || name[0] == '-' || name == "_CONSOLE" ||
        HasControlCharacter(name)) {
        return std::nullopt;
    }
    for (auto own : kKeyDirFiles) {
        if (name == own && SameFile(dir, keyDir))
            return std::nullopt;
    }
    return name;
}

void ShowPaged(Context& c, const Spool& text) {
    if (text.rewind())
        c.terminal.page(text.fd());
}

// `output` made a copy of the file `from`.
bool WriteOutput(Context& c, const std::string& output, const std::string& input,
                 const std::string& from, const char* what) {
    if (!OutputAllowed(c, output, input))
        return false;
    PendingFile file(output, Secrecy::Plain);
    file.setDurable(false);
    if (!file.ok() || !file.copyFrom(from) || !file.commit()) {
        c.terminal.say("Cannot write " + file.error());
        return false;
    }
    c.terminal.say(std::string(what) + output);
    return true;
}

void SayTooLarge(Context& c, bool eyesOnly) {
    c.terminal.say("The text is larger than " + std::to_string(kShownLimit >> 20) +
                   " MB: too much to be shown on the screen alone, so it was not shown.");
    c.terminal.say(eyesOnly ? "It is for your eyes only and pgp never writes such a text to a"
                              " file; if you mean to keep it, gpg --decrypt can write it."
                            : "Decrypt it into a file instead (without -m) and read that.");
}

// pgp SIGFILE [DATAFILE]: the signed file is DATAFILE, else SIGFILE less its
// extension, else asked for.
int CheckDetached(Context& c, const std::string& file) {
    std::string data = c.args.words.size() > 1 ? c.args.words[1] : WithoutExtension(file);
    if (data == file || !PathExists(data)) {
        auto typed = c.terminal.askLine("The signed file " + Visible(data) +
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
    return ReportSignatures(c.terminal, verify.result(), c.session.version3KeyIds()) ? kSuccess
                                                                                     : kFailure;
}

bool DecryptionFailed(const DecryptResult& d, const GpgOutcome& out, bool onlyKeyMissing) {
    return !d.succeeded() || !(out.ok() || onlyKeyMissing);
}

// Signatures whose keys are missing make gpg exit 2, yet the text is sound.
bool OnlyKeysMissing(const GpgOutcome& out, const VerifyResult& v) {
    if (out.exitCode != 2 || !out.unexpected.empty() || v.signatures.empty())
        return false;
    for (const auto& s : v.signatures) {
        if (s.verdict == Verdict::Bad)
            return false;
    }
    return true;
}

void SayWhyNotDecrypted(Context& c, const DecryptResult& d, const RunStatus& status) {
    if (status.badPassphrase)
        c.terminal.say("Cannot decrypt: bad pass phrase.");
    else if (d.noSecretKey)
        c.terminal.say("Cannot decrypt: the message is not for any of your keys.");
    else if (d.encrypted && !d.integrityProtected && !d.okay)
        c.terminal.say(
            "Cannot decrypt: the message has no integrity check, and GnuPG refuses such"
            " messages as unsafe.");
    else
        c.terminal.say(
            "Cannot decrypt: the message is damaged, has been changed, or is not for any of"
            " your keys.");
    c.terminal.say("No output was written.");
}

// The output file's name: -o, else the stored name with -p (beside FILE),
// else FILE less its extension.
std::string OutputName(Context& c, const std::string& file, const std::string& stored) {
    std::string output = c.args.output.value_or(WithoutExtension(file));
    if (c.args.keepName && !c.args.output) {
        if (auto name = SafeStoredName(stored, DirName(file), c.session.keyDir())) {
            output = DirName(file) + "/" + *name;
        } else if (!stored.empty()) {
            c.terminal.say("The stored file name \"" + Visible(stored) +
                           "\" is not used; the output goes to " + output + ".");
        }
    }
    return output;
}

// The signed message that -d keeps, checked by gpg as it stands in `path`.
VerifyResult CheckUnwrapped(Context& c, const std::string& path) {
    VerifyHandler verify;
    os::UniqueFd in = os::openFile(path.c_str(), O_RDONLY);
    if (!in)
        return {};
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
        if (!spooled_.ok())
            c_.terminal.say("Cannot keep " + spooled_.error());
        return spooled_.ok();
    }
    pending_.emplace(a_.output.value_or(WithoutExtension(in_.file)), Secrecy::Plain);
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
        if (pending_ && ::ftruncate(pending_->fd(), 0) == 0)
            ::lseek(pending_->fd(), 0, SEEK_SET);
        if (spooled_.ok())
            spooled_.reset();
        DecryptHandler decrypt;
        VerifyHandler verify;
        ProgressLine progress;
        PlainSink sink(pending_ ? &*pending_ : nullptr, &spooled_, where_, !a_.filter, decrypt);
        GpgJob job;
        job.args = {"--decrypt"};
        if (progress.wanted())
            job.args.insert(job.args.begin(), "--enable-progress-filter");
        if (unwrap_)
            job.args.insert(job.args.begin(), "--unwrap");
        job.inputFd = file.get();
        job.sink = [&sink](std::string_view data) { return sink.take(data); };
        job.answer = PassphraseAnswer(c_.terminal);
        job.handlers = {&decrypt, &verify, &progress};
        auto out = c_.session.gpg(Rings::WithSecret).run(job);
        r.decrypt = decrypt.result();
        r.verify = verify.result();
        r.tooLarge = sink.tooLarge();
        r.eyesOnly = r.decrypt.literal && r.decrypt.literal->eyesOnly();
        return out;
    };
    r.out = RunWithPassphraseTries(c_, attempt);
    return r;
}

int Decryption::run() {
    if (!prepareOutput())
        return kFailure;
    auto got = runGpg();
    if (!got)
        return kFailure;
    Run& r = *got;
    if (r.out.sinkFailed && r.tooLarge) {
        SayTooLarge(c_, r.eyesOnly);
        return kFailure;
    }
    if (r.out.sinkFailed) {
        c_.terminal.say("Cannot write " + (pending_ ? pending_->error() : spooled_.error()));
        c_.terminal.say("No output was written.");
        return kFailure;
    }
    bool onlyKeysMissing = OnlyKeysMissing(r.out, r.verify);
    if (in_.encrypted() && DecryptionFailed(r.decrypt, r.out, onlyKeysMissing)) {
        SayWhyNotDecrypted(c_, r.decrypt, r.out.status);
        return kFailure;
    }
    if (unwrap_)
        r.verify = CheckUnwrapped(c_, pending_->tempPath());
    bool signedMessage = !r.verify.signatures.empty();
    bool good =
        !signedMessage || ReportSignatures(c_.terminal, r.verify, c_.session.version3KeyIds());
    for (const auto& s : r.verify.signatures) {
        if (s.verdict == Verdict::Bad) {
            c_.terminal.say("No output was written.");
            return kFailure;
        }
    }
    if (!in_.encrypted() && !signedMessage)
        c_.terminal.say("The file is neither encrypted nor signed.");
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
        ShowPaged(c_, spooled_);
        c_.terminal.confirm("Press Enter when done; the screen is cleared then. Clear now");
        c_.terminal.writeTerminal("\033[H\033[2J\033[3J");
        return result;
    }
    if (a_.filter)
        return (keepInput_ ? in_.spool->copyTo(STDOUT_FILENO) : spooled_.copyTo(STDOUT_FILENO))
                   ? result
                   : kFailure;
    std::string output = OutputName(c_, in_.file, stored);
    if (a_.showPager) {
        ShowPaged(c_, spooled_);
        if (!c_.terminal.confirm("Save this text to a file"))
            return result;
        std::string from = keepInput_ ? in_.file : spooled_.path();
        return WriteOutput(c_, output, in_.file, from, deliveredAs()) ? result : kFailure;
    }
    if (keepInput_ && !pending_->copyFrom(in_.file)) {
        c_.terminal.say("Cannot write " + pending_->error());
        return kFailure;
    }
    if (!OutputAllowed(c_, output, in_.file))
        return kFailure;
    pending_->retarget(output);
    if (!pending_->commit()) {
        c_.terminal.say("Cannot write " + pending_->error());
        return kFailure;
    }
    c_.terminal.say(deliveredAs() + output);
    return result;
}

}  // namespace

int Decrypt(Context& c) {
    auto input = ReadInput(c);
    if (!input)
        return kFailure;
    if (input->shape == MessageShape::Keys) {
        c.terminal.say("This file holds keys.");
        std::string error;
        auto keys = ReadWholeFile(input->file, error);
        if (!keys) {
            c.terminal.say("Cannot read the file " + error + ".");
            return kFailure;
        }
        return AddKeys(c, *keys, false);
    }
    if (input->shape == MessageShape::Unknown) {
        c.terminal.say("This is no PGP message, signature or key file.");
        return kFailure;
    }
    if (!c.args.filter && c.args.words.size() > 1 && input->shape != MessageShape::Detached) {
        c.terminal.say("The signature in " + input->file + " is not detached; " +
                       Visible(c.args.words[1]) + " is not used.");
        return kFailure;
    }
    std::string error;
    if (!c.session.syncSecret(error)) {
        c.terminal.say(error);
        return kFailure;
    }
    if (input->shape == MessageShape::Detached && !c.args.filter)
        return CheckDetached(c, input->file);
    return Decryption(c, *input).run();
}

}  // namespace pgp
