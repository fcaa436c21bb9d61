#include <fcntl.h>
#include <unistd.h>

#include "pgp/commands.h"
#include "pgp/files.h"
#include "pgp/packets.h"
#include "pgp/text.h"

namespace pgp {

namespace {

enum class Kind { Message, Detached, Keys, Unknown };

constexpr int kLiteralTag = 11, kCompressedTag = 8, kOnePassTag = 4, kSignatureTag = 2;
constexpr int kPublicKeyEncTag = 1, kSymKeyEncTag = 3;

Kind KindOf(const std::string& data, bool& encrypted) {
    std::string binary = data;
    if (LooksArmoured(data)) {
        if (data.find("-----BEGIN PGP SIGNED MESSAGE") != std::string::npos)
            return Kind::Message;
        if (data.find("-----BEGIN PGP PUBLIC KEY BLOCK") != std::string::npos ||
            data.find("-----BEGIN PGP PRIVATE KEY BLOCK") != std::string::npos) {
            return Kind::Keys;
        }
        binary = Dearmour(data).value_or("");
    }
    int tag = FirstPacketTag(binary);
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
    if (name.empty() || name == "." || name == ".." || name[0] == '-' || name == "_CONSOLE") {
        return std::nullopt;
    }
    for (unsigned char ch : name) {
        if (ch < 0x20 || ch == 0x7f)
            return std::nullopt;
    }
    return name;
}

void ShowPaged(Context& c, const std::string& text) {
    Terminal& t = c.terminal;
    int rows = t.terminalRows() - 1;
    std::vector<std::string> lines = SplitFields(text, '\n');
    int shown = 0;
    for (const auto& raw : lines) {
        std::string line;
        for (char ch : raw) {
            if (ch == '\t')
                line += "    ";
            else if (ch != '\r')
                line += ch;
        }
        if (!t.writeTerminal(Visible(line) + "\n"))
            t.sayRaw(Visible(line) + "\n");
        if (++shown == rows) {
            shown = 0;
            auto answer = t.askLine("-- More -- (Enter to go on, q to stop) ");
            if (!answer || (!answer->empty() && (*answer)[0] == 'q'))
                break;
        }
    }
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

int Decrypt(Context& c) {
    const Arguments& a = c.args;
    std::string file, input;
    std::string error;
    if (a.filter) {
        auto got = ReadWholeFile("/dev/stdin", error);
        if (!got)
            return kFailure;
        input = std::move(*got);
    } else {
        if (a.words.empty()) {
            c.terminal.say("Which file? Give the file name.");
            return kFailure;
        }
        file = a.words.front();
        for (const char* ext : {"", ".pgp", ".asc"}) {
            if (PathExists(file + ext) && !IsDirectory(file + ext)) {
                file += ext;
                break;
            }
        }
        auto got = ReadWholeFile(file, error);
        if (!got) {
            c.terminal.say("Cannot read the file " + error + ".");
            return kFailure;
        }
        input = std::move(*got);
    }
    bool encrypted = false;
    Kind kind = KindOf(input, encrypted);
    if (kind == Kind::Keys) {
        c.terminal.say("This file holds keys.");
        return AddKeys(c, input, false);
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
    GpgJob job;
    job.args = {"--decrypt"};
    if (unwrap)
        job.args.insert(job.args.begin(), "--unwrap");
    job.input = &input;
    job.answer = PassphraseAnswer(c.terminal);
    auto out = c.session.gpg(Rings::WithSecret).run(job);
    if (encrypted && (!out.has("DECRYPTION_OKAY") || out.has("DECRYPTION_FAILED") ||
                      out.has("BADMDC") || !(out.ok() || SignatureMissingKeyOnly(out)))) {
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
        GpgJob check;
        check.args = {"--verify"};
        check.input = &out.output;
        auto verdict = c.session.gpg(Rings::WithSecret).run(check);
        signedMessage = verdict.has("NEWSIG") || verdict.has("GOODSIG") || verdict.has("ERRSIG");
        if (signedMessage)
            goodSignature = ReportSignature(c, verdict);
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
    std::string stored;
    if (auto plain = out.find("PLAINTEXT"); plain && plain->size() > 3) {
        stored = PercentUnescape((*plain)[3]);
    }
    int result = goodSignature ? kSuccess : kFailure;
    if (stored == "_CONSOLE" && !unwrap) {
        if (!c.terminal.confirm("This message is for your eyes only. Display now")) {
            c.terminal.say("Not displayed; it is never written to a file.");
            return kFailure;
        }
        ShowPaged(c, out.output);
        c.terminal.confirm("Press Enter when done; the screen is cleared then. Clear now");
        c.terminal.writeTerminal("\033[H\033[2J\033[3J");
        return result;
    }
    if (a.filter) {
        std::string_view rest = out.output;
        while (!rest.empty()) {
            ssize_t n = ::write(1, rest.data(), rest.size());
            if (n <= 0)
                return kFailure;
            rest.remove_prefix(static_cast<size_t>(n));
        }
        return result;
    }
    std::string output = a.output.value_or(WithoutExtension(file));
    if (a.keepName && !a.output && !a.showPager) {
        if (auto name = SafeStoredName(stored)) {
            output = DirName(file) + "/" + *name;
        } else if (!stored.empty()) {
            c.terminal.say("The stored file name \"" + stored +
                           "\" is not used; the output goes to " + output + ".");
        }
    }
    if (a.showPager) {
        ShowPaged(c, out.output);
        if (!c.terminal.confirm("Save this text to a file"))
            return result;
    }
    // -d on a message that is only signed: the signed message is the file itself.
    const std::string& payload = a.keepSignature && !encrypted ? input : out.output;
    return WriteOutput(c, output, file, payload) ? result : kFailure;
}

}  // namespace pgp
