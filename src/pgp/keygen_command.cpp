/*
 * Makes a new key pair: it asks for a key type, a user id and a pass phrase, writes the first two
 * to a parameter file in the session's home and has gpg generate from it. The secret key is then
 * exported under the same pass phrase and the session committed, in that order. Any step that
 * fails ends the command with kFailure, before the lines that report success.
 */
#include <unistd.h>

#include "pgp/commands.h"
#include "pgp/files.h"
#include "pgp/text.h"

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
    // In batch mode the list is still printed, but the first type is taken without a question.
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
    // Exactly one digit counts, so "12" is refused rather than read as 1. With three types the
    // accepted range is '1' to '3', and "2" gives index 1, RSA 3072.
    if (answer->size() == 1 && (*answer)[0] >= '1' && (*answer)[0] < '1' + kKeyTypeCount) {
        return &kKeyTypes[(*answer)[0] - '1'];
    }
    c.terminal.say("There is no key type " + *answer + ".");
    return nullptr;
}

// A user id goes into GnuPG's parameter lines: one line, no control characters.
bool acceptableUserId(const std::string& uid) {
    // A newline here would end the Name-Real line and let the rest of the user id be read as a
    // parameter of its own.
    return !uid.empty() && !hasControlCharacter(uid);
}

}  // namespace

int keyGenerate(Context& c) {
    std::string error;
    // Both keyrings are checked before the first question, so that nobody answers them all for a
    // key that could not be stored.
    if (!c.session.checkWritable(c.session.pubringPath(), error) ||
        !c.session.checkWritable(c.session.secringPath(), error)) {
        c.terminal.say(error);
        return kFailure;
    }
    const KeyType* type = askKeyType(c);
    if (type == nullptr) {
        return kFailure;
    }
    auto uid = c.terminal.askLine(
        "Enter a user id for your key: your name, then your e-mail address in <angle brackets>.\n"
        "User id: ");
    if (!uid || !acceptableUserId(*uid)) {
        c.terminal.say("No usable user id given; no key was made.");
        return kFailure;
    }
    auto passphrase = c.terminal.askSecret(
        "You need a pass phrase to protect your secret key.\nEnter pass phrase: ", true);
    if (!passphrase) {
        c.terminal.say("No key was made.");
        return kFailure;
    }
    std::string params = std::string(type->parameters) + "Name-Real: " + *uid +
                         "\nExpire-Date: 0\n%ask-passphrase\n%commit\n";
    std::string paramFile = c.session.gpg(Rings::Public).home() + "/keyparams";
    if (!writeFileAtomically(paramFile, params, Secrecy::Secret, error)) {
        c.terminal.say(error);
        return kFailure;
    }
    c.terminal.say("Making the key; this can take a moment...");
    c.session.secretKeysTouched();
    GpgJob job;
    job.args = {"--gen-key", paramFile};
    job.answer = passphraseAnswer(c.terminal, *passphrase);
    // The result is looked at only after the unlink below, so the parameter file goes whether or
    // not gpg succeeded.
    auto out = c.session.gpg(Rings::Public).run(job);
    ::unlink(paramFile.c_str());
    // The length check also protects the substr below, whose start would wrap round for a
    // fingerprint under 16 characters; with 40 it starts at 24.
    if (!out.ok() || !out.status.keyCreated || out.status.keyCreated->size() < 16) {
        c.terminal.say("GnuPG could not make the key.");
        return kFailure;
    }
    std::string fpr = *out.status.keyCreated;
    if (!c.session.exportSecret(fpr, *passphrase, error)) {
        c.terminal.say(error);
        return kFailure;
    }
    if (!c.session.commit(error)) {
        c.terminal.say(error);
        return kFailure;
    }
    c.terminal.say("Key generated: key ID " + fpr.substr(fpr.size() - 16) + ", \"" + *uid + "\".");
    c.terminal.say("Key fingerprint = " + showFingerprint(fpr));
    return kSuccess;
}

}  // namespace pgp
