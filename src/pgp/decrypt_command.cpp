#include <fcntl.h>
#include <unistd.h>

#include "pgp/commands.h"
#include "pgp/files.h"
#include "openpgp/packets.h"
#include "pgp/text.h"

namespace pgp {

namespace {

enum class Kind { Message, Detached, Keys, Unknown };

constexpr int kLiteralTag = 11, kCompressedTag = 8, kOnePassTag = 4, kSignatureTag = 2;
constexpr int kPublicKeyEncTag = 1, kSymKeyEncTag = 3;

constexpr size_t kStartSize = 1 << 16;  // enough of a file to tell its kind
constexpr std::string_view kArmourLead = "-----BEGIN PGP ";

// The kind of a PGP file from its start: armour by its header line and the
// first packet inside it, binary data by its first packet.
Kind KindOf(std::string_view start, bool& encrypted) {
    int tag = openpgp::FirstPacketTag(start);
    size_t at = start.find(kArmourLead);
    if (at != std::string_view::npos) {
        std::string_view header = start.substr(at, start.find('\n', at) - at);
        if (StartsWith(header, "-----BEGIN PGP SIGNED MESSAGE"))
            return Kind::Message;
        if (StartsWith(header, "-----BEGIN PGP PUBLIC KEY BLOCK") ||
            StartsWith(header, "-----BEGIN PGP PRIVATE KEY BLOCK")) {
            return Kind::Keys;
        }
        tag = openpgp::FirstArmouredTag(start.substr(at));
    }
    encrypted = tag == kPublicKeyEncTag || tag == kSymKeyEncTag;
    if (tag == 5 || tag == 6)
        return Kind::Keys;
    if (tag == kSignatureTag)
        return Kind::Detached;
    if (encrypted || tag == kLiteralTag || tag == kCompressedTag || tag == kOnePassTag) {
        return Kind::Message;
    }
    return Kind::Unknown;
}

// The start of a file for KindOf: its first piece, or the piece from its
// first armour line on when text comes before the armour.
std::optional<std::string> StartOf(const std::string& file, std::string& error) {
    auto start = ReadPart(file, 0, kStartSize, error);
    if (!start || start->find(kArmourLead) != std::string::npos || openpgp::FirstPacketTag(*start) >= 0)
        return start;
    if (auto at = FindInFile(file, kArmourLead))
        return ReadPart(file, *at, kStartSize, error);
    return start;
}

// The stored file name once gpg has named it (empty for none).
std::optional<std::string> StoredName(const std::vector<std::string>& status) {
    for (const auto& line : status) {
        auto f = SplitFields(line, ' ');
        if (f[0] == "PLAINTEXT")
            return f.size() > 3 ? PercentUnescape(f[3]) : std::string();
    }
    return std::nullopt;
}

// Where the decrypted text goes while gpg works: into a temporary file beside
// the output, or into memory when it is only to be shown (-m, or a message for
// the eyes only, which is never written to a file), or nowhere.
class PlainSink {
  public:
    enum class Where { Undecided, File, Memory, Nowhere };
    PlainSink(PendingFile* file, Where where) : file_(file), where_(where) {}

    bool take(std::string_view data, const std::vector<std::string>& status) {
        if (where_ == Where::Undecided && !decide(status, data.size()))
            return false;
        if (where_ == Where::File)
            return file_->write(data);
        if (where_ != Where::Nowhere)
            held_.append(data);
        return true;
    }
    const std::string& held() const { return held_; }

  private:
    // gpg names the literal data before it writes any; until then it is held.
    bool decide(const std::vector<std::string>& status, size_t more) {
        constexpr size_t kUnnamedLimit = 1 << 20;
        auto stored = StoredName(status);
        if (!stored && held_.size() + more < kUnnamedLimit)
            return true;
        where_ = stored == "_CONSOLE" ? Where::Memory : Where::File;
        if (where_ == Where::File && !held_.empty()) {
            bool ok = file_->write(held_);
            std::string().swap(held_);
            return ok;
        }
        return true;
    }

    PendingFile* file_;
    Where where_;
    std::string held_;
};

// The signature's verdict; true only for a good signature.
bool ReportSignature(Context& c, const GpgOutcome& out) {
    Terminal& t = c.terminal;
    auto valid = out.find("VALIDSIG");
    std::string when = valid && valid->size() > 3 ? ShowDate((*valid)[3]) : "";
    if (auto good = out.find("GOODSIG")) {
        std::string uid = PercentUnescape(JoinWords(*good, 2, good->size()));
        t.say("Good signature from user \"" + uid + "\".");
        t.say("Signature made " + when + " with key ID " + (*good)[1] + ".");
        if (!out.has("TRUST_FULLY") && !out.has("TRUST_ULTIMATE")) {
            t.say(out.has("TRUST_MARGINAL")
                      ? "WARNING: this key is only marginally certified; it may not belong to"
                        " the user named above."
                      : "WARNING: this key is not certified by anyone you trust; it may not"
                        " belong to the user named above.");
        }
        return true;
    }
    if (auto bad = out.find("BADSIG")) {
        t.say("WARNING: BAD signature from user \"" +
              PercentUnescape(JoinWords(*bad, 2, bad->size())) + "\", key ID " + (*bad)[1] +
              ". The file has been changed since it was signed.");
        return false;
    }
    for (const char* word : {"EXPKEYSIG", "REVKEYSIG", "EXPSIG"}) {
        if (auto s = out.find(word)) {
            t.say(std::string("The signature by key ID ") + (*s)[1] +
                  " cannot be trusted: the key or signature is " +
                  (std::string(word) == "REVKEYSIG" ? "revoked." : "expired."));
            return false;
        }
    }
    if (auto err = out.find("ERRSIG")) {
        t.say("Cannot check the signature: no public key for key ID " +
              (err->size() > 1 ? (*err)[1] : std::string("?")) + " in your keyring.");
        return false;
    }
    t.say("The file carries no signature that could be checked.");
    return false;
}

// A stored name that may be used as it stands: its last part only, never a
// directory, "..", a leading "-" or control characters.
std::optional<std::string> SafeStoredName(const std::string& stored) {
    std::string name = BaseName(stored);
    if (name.empty() || name == "." || name == ".." || name[0] == '-' || name == "_CONSOLE" ||
        HasControlCharacter(name)) {
        return std::nullopt;
    }
    return name;
}

void ShowPaged(Context& c, const std::string& text) {
    c.terminal.page(text);
}

bool WriteOutput(Context& c, const std::string& output, const std::string& input,
                 const std::string& data) {
    if (!OutputAllowed(c, output, input))
        return false;
    std::string error;
    if (!WriteFileAtomically(output, data, Secrecy::Plain, error, false)) {
        c.terminal.say("Cannot write " + error);
        return false;
    }
    c.terminal.say("Plaintext file: " + output);
    return true;
}

int CheckDetached(Context& c, const std::string& file) {
    std::string data = WithoutExtension(file);
    if (data == file || !PathExists(data)) {
        auto typed = c.terminal.askLine("The signed file " + data +
                                        " is not there. Name of the signed file: ");
        if (!typed || typed->empty()) {
            c.terminal.say("No signed file; the signature was not checked.");
            return kFailure;
        }
        data = *typed;
    }
    GpgJob job;
    job.args = {"--verify", "--", file, data};
    auto out = c.session.gpg(Rings::WithSecret).run(job);
    return ReportSignature(c, out) && out.exitCode == 0 ? kSuccess : kFailure;
}

bool SignatureMissingKeyOnly(const GpgOutcome& out) {
    return out.exitCode == 2 && out.has("ERRSIG") && out.has("NO_PUBKEY") && out.unexpected.empty();
}

}  // namespace

namespace {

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

bool DecryptionFailed(const GpgOutcome& out) {
    return !out.has("DECRYPTION_OKAY") || out.has("DECRYPTION_FAILED") || out.has("BADMDC") ||
           !(out.ok() || SignatureMissingKeyOnly(out));
}

// The output file's name: -o, else the stored name with -p (beside FILE),
// else FILE less its extension.
std::string OutputName(Context& c, const std::string& file, const std::string& stored) {
    std::string output = c.args.output.value_or(WithoutExtension(file));
    if (c.args.keepName && !c.args.output) {
        if (auto name = SafeStoredName(stored)) {
            output = DirName(file) + "/" + *name;
        } else if (!stored.empty()) {
            c.terminal.say("The stored file name \"" + stored +
                           "\" is not used; the output goes to " + output + ".");
        }
    }
    return output;
}

// The signed message that -d keeps, checked by gpg as it stands in `path`.
bool CheckUnwrapped(Context& c, const std::string& path, bool& signedMessage) {
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    GpgJob check;
    check.args = {"--verify"};
    check.inputFd = in;
    auto verdict = c.session.gpg(Rings::WithSecret).run(check);
    ::close(in);
    signedMessage = verdict.has("NEWSIG") || verdict.has("GOODSIG") || verdict.has("ERRSIG");
    return !signedMessage || ReportSignature(c, verdict);
}

}  // namespace

int Decrypt(Context& c) {
    const Arguments& a = c.args;
    std::string file, input, error;
    if (a.filter) {
        auto got = ReadWholeFile("/dev/stdin", error);
        if (!got)
            return kFailure;
        input = std::move(*got);
    } else {
        auto named = InputFile(c);
        if (!named)
            return kFailure;
        file = *named;
        auto start = StartOf(file, error);
        if (!start) {
            c.terminal.say("Cannot read the file " + error + ".");
            return kFailure;
        }
        input = std::move(*start);
    }
    bool encrypted = false;
    Kind kind = KindOf(input, encrypted);
    if (kind == Kind::Keys) {
        c.terminal.say("This file holds keys.");
        auto keys = a.filter ? std::optional<std::string>(input) : ReadWholeFile(file, error);
        if (!keys) {
            c.terminal.say("Cannot read the file " + error + ".");
            return kFailure;
        }
        return AddKeys(c, *keys, false);
    }
    if (kind == Kind::Unknown) {
        c.terminal.say("This is no PGP message, signature or key file.");
        return kFailure;
    }
    if (!c.session.syncSecret(error)) {
        c.terminal.say(error);
        return kFailure;
    }
    if (kind == Kind::Detached && !a.filter)
        return CheckDetached(c, file);

    bool unwrap = a.keepSignature && encrypted && !a.showPager;
    bool keepInput = a.keepSignature && !encrypted;  // the signed message is FILE itself
    // Decrypted text goes to a temporary file beside the output (mode 0600
    // until complete) and replaces the output only once gpg has vouched for it.
    std::optional<PendingFile> pending;
    auto where = PlainSink::Where::Memory;
    if (!a.filter && !a.showPager) {
        pending.emplace(a.output.value_or(WithoutExtension(file)), Secrecy::Plain);
        pending->setDurable(false);
        if (!pending->ok()) {
            c.terminal.say("Cannot write " + pending->error());
            return kFailure;
        }
        where = keepInput ? PlainSink::Where::Nowhere
                          : (unwrap ? PlainSink::Where::File : PlainSink::Where::Undecided);
    }
    PlainSink sink(pending ? &*pending : nullptr, where);

    int in = -1;
    GpgJob job;
    job.args = {"--decrypt"};
    if (unwrap)
        job.args.insert(job.args.begin(), "--unwrap");
    if (a.filter) {
        job.input = &input;
    } else {
        in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            c.terminal.say("Cannot read the file " + file + ".");
            return kFailure;
        }
        job.inputFd = in;
    }
    job.sink = [&sink](std::string_view data, const std::vector<std::string>& status) {
        return sink.take(data, status);
    };
    job.answer = PassphraseAnswer(c.terminal);
    auto out = c.session.gpg(Rings::WithSecret).run(job);
    if (in >= 0)
        ::close(in);
    if (out.sinkFailed) {
        c.terminal.say("Cannot write " + pending->error());
        c.terminal.say("No output was written.");
        return kFailure;
    }
    if (encrypted && DecryptionFailed(out)) {
        c.terminal.say(out.has("BAD_PASSPHRASE") || out.has("ERROR")
                           ? "Cannot decrypt: bad pass phrase or no secret key for it."
                           : "Cannot decrypt: the message is damaged, has been changed, or is"
                             " not for any of your keys.");
        c.terminal.say("No output was written.");
        return kFailure;
    }
    bool signedMessage =
        unwrap || out.has("NEWSIG") || out.has("GOODSIG") || out.has("BADSIG") || out.has("ERRSIG");
    bool goodSignature = true;
    if (unwrap) {
        goodSignature = CheckUnwrapped(c, pending->tempPath(), signedMessage);
    } else if (signedMessage) {
        goodSignature = ReportSignature(c, out);
        if (out.has("BADSIG")) {
            c.terminal.say("No output was written.");
            return kFailure;
        }
    }
    if (!encrypted && !signedMessage) {
        c.terminal.say("The file is neither encrypted nor signed.");
    }
    if (!encrypted && !unwrap && !out.ok() && !SignatureMissingKeyOnly(out)) {
        c.terminal.say("GnuPG could not read the message; no output was written.");
        return kFailure;
    }
    std::string stored = unwrap ? "" : StoredName(out.status).value_or("");
    int result = goodSignature ? kSuccess : kFailure;
    if (stored == "_CONSOLE") {
        if (!c.terminal.confirm("This message is for your eyes only. Display now")) {
            c.terminal.say("Not displayed; it is never written to a file.");
            return kFailure;
        }
        ShowPaged(c, sink.held());
        c.terminal.confirm("Press Enter when done; the screen is cleared then. Clear now");
        c.terminal.writeTerminal("\033[H\033[2J\033[3J");
        return result;
    }
    if (a.filter)
        return WriteStandardOutput(keepInput ? input : sink.held()) ? result : kFailure;
    std::string output = OutputName(c, file, stored);
    if (a.showPager) {
        ShowPaged(c, sink.held());
        if (!c.terminal.confirm("Save this text to a file"))
            return result;
        return WriteOutput(c, output, file,
                           keepInput ? ReadWholeFile(file, error).value_or("") : sink.held())
                   ? result
                   : kFailure;
    }
    if (keepInput && !pending->copyFrom(file)) {
        c.terminal.say("Cannot write " + pending->error());
        return kFailure;
    }
    if (!OutputAllowed(c, output, file))
        return kFailure;
    pending->retarget(output);
    if (!pending->commit()) {
        c.terminal.say("Cannot write " + pending->error());
        return kFailure;
    }
    c.terminal.say("Plaintext file: " + output);
    return result;
}

}  // namespace pgp
