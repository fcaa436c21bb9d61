#include <unistd.h>

#include <optional>
#include <string>

#include "pgp/base/files.h"
#include "pgp/base/pending_file.h"
#include "pgp/base/text.h"
#include "pgp/commands/pgp_commands.h"
#include "pgp/keydir/working_home.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

struct KeyType {
    const char* label;
    const char* parameters;  // GnuPG's key-generation parameters
};

// Every type offered both signs and encrypts: a signing primary key with an
// encryption subkey.
constexpr KeyType kKeyTypes[] = {
    {"Ed25519 for signing, with a Cv25519 subkey for encryption (recommended)",
     "Key-Type: eddsa\nKey-Curve: ed25519\nKey-Usage: sign,cert\n"
     "Subkey-Type: ecdh\nSubkey-Curve: cv25519\nSubkey-Usage: encrypt\n"},
    {"RSA 3072 bits",
     "Key-Type: RSA\nKey-Length: 3072\nKey-Usage: sign,cert\n"
     "Subkey-Type: RSA\nSubkey-Length: 3072\nSubkey-Usage: encrypt\n"},
    {"RSA 4096 bits",
     "Key-Type: RSA\nKey-Length: 4096\nKey-Usage: sign,cert\n"
     "Subkey-Type: RSA\nSubkey-Length: 4096\nSubkey-Usage: encrypt\n"},
};
constexpr int kKeyTypeCount = sizeof kKeyTypes / sizeof kKeyTypes[0];

const KeyType* askKeyType(Context& c) {
    c.terminal.say("Choose the type of your key:");
    for (int i = 0; i < kKeyTypeCount; ++i) {
        c.terminal.say("  " + std::to_string(i + 1) + ") " + kKeyTypes[i].label);
    }
    if (c.terminal.batch()) {
        return &kKeyTypes[0];
    }
    auto answer = c.terminal.askLine("Choose 1, 2 or 3, or press Enter for 1: ");
    if (!answer) {
        return nullptr;
    }
    if (answer->empty()) {
        return &kKeyTypes[0];
    }
    if (answer->size() == 1 && (*answer)[0] >= '1' && (*answer)[0] < '1' + kKeyTypeCount) {
        return &kKeyTypes[(*answer)[0] - '1'];
    }
    c.terminal.say("There is no key type " + *answer + ".");
    return nullptr;
}

// A user id goes into GnuPG's parameter lines: one line, no control characters.
bool acceptableUserId(const std::string& uid) {
    return !uid.empty() && !hasControlCharacter(uid);
}

// What the user asks for in a new key. The pass phrase is empty where the
// user's pinentry asks for it (it serves a GnuPG home).
struct KeyRequest {
    const KeyType* type = nullptr;
    std::string userId;
    std::optional<SecretString> passphrase;
};

// The key's type, user id and pass phrase, asked in turn; nothing (the
// reason said) when one is not given.
std::optional<KeyRequest> askKeyRequest(Context& c) {
    KeyRequest request;
    request.type = askKeyType(c);
    if (request.type == nullptr) {
        return std::nullopt;
    }
    auto uid = c.terminal.askLine(
        "Enter a user id for your key: your name, then your e-mail address in <angle brackets>.\n"
        "User id: ");
    if (!uid || !acceptableUserId(*uid)) {
        c.terminal.say("No usable user id given; no key was made.");
        return std::nullopt;
    }
    request.userId = *uid;
    if (!c.session.pinentryAsks()) {
        request.passphrase = c.terminal.askSecret(
            "You need a pass phrase to protect your secret key.\nEnter pass phrase: ", true);
        if (!request.passphrase) {
            c.terminal.say("No key was made.");
            return std::nullopt;
        }
    }
    return request;
}

// GnuPG's parameters for the key, ended by `tail` (the lines that make it).
std::string keyParameters(const KeyRequest& request, const std::string& tail) {
    return std::string(request.type->parameters) + "Name-Real: " + request.userId +
           "\nExpire-Date: 0\n" + tail;
}

// The new key, as PGP 2 announced it.
void announceKey(Context& c, const std::string& fingerprint, const std::string& userId) {
    c.terminal.say("Key generated: key ID " + fingerprint.substr(fingerprint.size() - 16) + ", \"" +
                   userId + "\".");
    c.terminal.say("Key fingerprint = " + showFingerprint(fingerprint));
}

// The revocation certificate GnuPG made with the key in its home, taken out
// of the home: nothing of it stays there.
std::string takeRevocation(const std::string& home, const std::string& fingerprint) {
    auto text = fingerprint.empty()
                    ? std::nullopt
                    : contentsIfReadable(home + "/openpgp-revocs.d/" + fingerprint + ".rev");
    removeSubtree(home, "openpgp-revocs.d");
    return text.value_or("");
}

// The certificate as it is kept in the key directory: what it is and how to
// use it, then GnuPG's armour with the colon before its first line that
// keeps any import from applying it by accident. Empty when GnuPG's file
// holds no armour.
std::string revocationFile(const std::string& made, const std::string& keyId,
                           const std::string& userId, const std::string& name) {
    size_t begin = made.find("-----BEGIN PGP ");
    if (begin == std::string::npos) {
        return "";
    }
    size_t line = made.rfind('\n', begin);
    std::string armour = made.substr(line == std::string::npos ? 0 : line + 1);
    if (armour[0] != ':') {
        armour.insert(0, ":");
    }
    return "This is the revocation certificate of your key " + keyId + ",\n\"" + userId +
           "\",\nmade with the key by pgp -kg.\n\n"
           "Keep it safe and apart from your secret key. Use it only when the secret key\n"
           "or its pass phrase is lost, or when someone else may have the key: added to\n"
           "your keyring it revokes the key, and once the revoked key is passed on,\n"
           "others are told not to use it any more. That cannot be undone.\n\n"
           "To use it, remove the colon (:) before the five dashes below with a text\n"
           "editor, add the file with \"pgp -ka " +
           name +
           "\" and pass your public key on\n"
           "(pgp -kxa). The colon keeps any import from applying it by accident.\n\n" +
           armour;
}

// Puts the revocation certificate into the key directory and says where it is
// and what it is for.
void keepRevocation(Context& c, const std::string& made, const std::string& fingerprint,
                    const std::string& userId) {
    std::string keyId = fingerprint.substr(fingerprint.size() - 16);
    std::string name = "revoke-" + keyId + ".rev";
    std::string path = c.session.keyDir() + "/" + name;
    std::string text = revocationFile(made, keyId, userId, name);
    if (text.empty()) {
        c.terminal.say("GnuPG made no revocation certificate for the key.");
        return;
    }
    if (auto written = writeFileAtomically(path, text, Secrecy::Secret); !written) {
        c.terminal.say("The key's revocation certificate could not be kept: " + written.error() +
                       ".");
        return;
    }
    c.terminal.say("A revocation certificate for the key is in " + util::visibleText(path) +
                   ": keep it safe. Should the secret key or its pass phrase be lost, it revokes"
                   " the key; the file says how.");
}

// On a GnuPG home gpg makes the key pair in the home itself, from parameters
// on its standard input, and keeps the key's revocation certificate in the
// home's openpgp-revocs.d, as it does for every key it makes.
int generateInHome(Context& c, const KeyRequest& request) {
    std::string params = keyParameters(request, "%commit\n");
    GpgJob job;
    job.args = {"--batch", "--gen-key"};
    job.input = &params;
    job.answer = passphraseAnswer(c.terminal, request.passphrase);
    c.terminal.say("Making the key; this can take a moment...");
    auto out = c.session.gpg(Rings::Public).run(job);
    std::string fpr = out.status.keyCreated.value_or("");
    if (!out.ok() || fpr.size() < 16 || !c.session.commit()) {
        c.terminal.say("GnuPG could not make the key.");
        return kFailure;
    }
    announceKey(c, fpr, request.userId);
    std::string revocation = c.session.keyDir() + "/openpgp-revocs.d/" + fpr + ".rev";
    if (pathExists(revocation)) {
        c.terminal.say("GnuPG keeps a revocation certificate for the key in " +
                       util::visibleText(revocation) +
                       ": keep a copy safe. Should the secret key or its pass phrase be lost, it"
                       " revokes the key.");
    }
    return kSuccess;
}

// In a key directory of PGP 2 keyrings gpg makes the key pair in the working
// home, from a file of parameters there; its secret key then goes into
// secring.pgp, and the revocation certificate GnuPG made with it into the
// key directory.
int generateInKeyDir(Context& c, const KeyRequest& request) {
    if (auto touched = c.session.secretKeysTouched(); !touched) {
        c.terminal.say(touched.error());
        return kFailure;
    }
    std::string home = c.session.gpg(Rings::Public).home();
    std::string paramFile = home + "/keyparams";
    std::string params = keyParameters(request, "%ask-passphrase\n%commit\n");
    if (auto written = writeFileAtomically(paramFile, params, Secrecy::Secret); !written) {
        c.terminal.say(written.error());
        return kFailure;
    }
    c.terminal.say("Making the key; this can take a moment...");
    GpgJob job;
    job.args = {"--gen-key", paramFile};
    job.answer = passphraseAnswer(c.terminal, *request.passphrase);
    auto out = c.session.gpg(Rings::Public).run(job);
    ::unlink(paramFile.c_str());
    std::string fpr = out.status.keyCreated.value_or("");
    std::string revocation = takeRevocation(home, fpr);
    if (!out.ok() || fpr.size() < 16) {
        c.terminal.say("GnuPG could not make the key.");
        return kFailure;
    }
    if (auto exported = c.session.exportSecret(fpr, *request.passphrase); !exported) {
        c.terminal.say(exported.error());
        return kFailure;
    }
    if (auto committed = c.session.commit(); !committed) {
        c.terminal.say(committed.error());
        return kFailure;
    }
    announceKey(c, fpr, request.userId);
    keepRevocation(c, revocation, fpr, request.userId);
    return kSuccess;
}

}  // namespace

int keyGenerate(Context& c) {
    if (auto writable = c.session.checkRingsWritable(true); !writable) {
        c.terminal.say(writable.error());
        return kFailure;
    }
    auto request = askKeyRequest(c);
    if (!request) {
        return kFailure;
    }
    if (c.session.gnupgHome()) {
        return generateInHome(c, *request);
    }
    return generateInKeyDir(c, *request);
}

}  // namespace pgp
