#include "pgp/base/text.h"
#include "pgp/commands/key_common.h"

namespace pgp {

namespace {

int editTrust(Context& c, const ListedKey& key) {
    c.terminal.say("How far do you trust \"" + key.primaryUserId() +
                   "\" to certify other people's keys to you?");
    auto answer = c.terminal.askLine("(1 = I don't know, 2 = No, 3 = Usually, 4 = Yes, always) ? ");
    static const char* const kLevels[] = {"2", "3", "4", "5"};  // GnuPG's owner-trust values
    if (!answer || answer->size() != 1 || (*answer)[0] < '1' || (*answer)[0] > '4') {
        c.terminal.say("Trust left as it was.");
        return kFailure;
    }
    std::string line = key.fingerprint + ":" + kLevels[(*answer)[0] - '1'] + ":\n";
    if (!c.session.importOwnerTrust(Rings::Public, line)) {
        return kFailure;
    }
    c.terminal.say("Trust set.");
    return commitChanges(c) ? kSuccess : kFailure;
}

// Runs one gpg command on our own key, answering pass-phrase questions with
// `passphrase`, asked once when still empty.
bool ownKeyCommand(Context& c, std::vector<std::string> args, SecretString& passphrase) {
    if (passphrase.empty() && !c.session.pinentryAsks()) {
        auto typed = c.terminal.askSecret("Enter the pass phrase of your secret key: ", false);
        if (!typed) {
            return false;
        }
        passphrase = *typed;
    }
    GpgJob job;
    job.args = std::move(args);
    job.answer = passphraseAnswer(c.terminal, passphrase);
    return c.session.gpg(Rings::WithSecret).run(job).ok();
}

bool changePassphrase(Context& c, const ListedKey& key, SecretString& passphrase) {
    if (c.session.pinentryAsks()) {
        // The agent asks for the current pass phrase and the new one itself.
        GpgJob job;
        job.args = {"--passwd", key.fingerprint};
        return c.session.gpg(Rings::WithSecret).run(job).ok();
    }
    auto old = c.terminal.askSecret("Enter your current pass phrase: ", false);
    if (!old) {
        return false;
    }
    auto fresh = c.terminal.askSecret("Enter the new pass phrase: ", true);
    if (!fresh) {
        return false;
    }
    int asked = 0;
    GpgJob job;
    job.args = {"--passwd", key.fingerprint};
    job.answer = [&](const StatusLine& q, const RunStatus&) -> std::optional<SecretString> {
        if (q.status != Status::GetHidden || q.arg(0) != "passphrase.enter") {
            return std::nullopt;
        }
        return asked++ == 0 ? *old : *fresh;
    };
    auto out = c.session.gpg(Rings::WithSecret).run(job);
    if (!out.ok() || out.status.badPassphrase) {
        return false;
    }
    passphrase = *fresh;
    return true;
}

// Adds a user id to our own key and marks the primary one: the new one when
// the user says so, else the one that was (GnuPG takes the newest
// self-signed user id for the primary one unless one is marked).
bool addUserId(Context& c, const ListedKey& key, SecretString& passphrase) {
    auto uid = askUserId(c, "Enter the new user id: ");
    if (!uid || !ownKeyCommand(c, {"--quick-add-uid", key.fingerprint, *uid}, passphrase)) {
        c.terminal.say("The user id was not added.");
        return false;
    }
    bool primary = c.terminal.confirm("Make it the primary user id");
    std::string marked = primary ? *uid : key.primaryUserId();
    if (!ownKeyCommand(c, {"--quick-set-primary-uid", key.fingerprint, marked}, passphrase)) {
        c.terminal.say("The primary user id could not be set.");
        return false;
    }
    return true;
}

// The user's own key (its secret key in secring.pgp): a new user id, a new
// pass phrase, or both, then the secret key written back to secring.pgp.
int editOwnKey(Context& c, const ListedKey& key) {
    if (auto writable = c.session.checkWritable(c.session.secringPath()); !writable) {
        c.terminal.say(writable.error());
        return kFailure;
    }
    if (!syncSecretRing(c)) {
        return kFailure;  // Sync said why
    }
    SecretString passphrase;
    bool changed = false;
    if (c.terminal.confirm("Do you want to add a new user id")) {
        if (!addUserId(c, key, passphrase)) {
            return kFailure;
        }
        changed = true;
    }
    if (c.terminal.confirm("Do you want to change your pass phrase")) {
        if (!changePassphrase(c, key, passphrase)) {
            c.terminal.say("The pass phrase was not changed.");
            return kFailure;
        }
        changed = true;
        c.terminal.say("Pass phrase changed.");
    }
    if (!changed) {
        return kFailure;
    }
    if (auto exported = c.session.exportSecret(key.fingerprint, passphrase); !exported) {
        c.terminal.say(exported.error());
        return kFailure;
    }
    return commitChanges(c) ? kSuccess : kFailure;
}

}  // namespace

int keyEdit(Context& c) {
    std::vector<ListedKey> keys;
    const ListedKey* key = findKeyToChange(c, keys);
    if (key == nullptr) {
        return kFailure;
    }
    if (!c.session.hasSecret(key->fingerprint)) {
        return editTrust(c, *key);
    }
    return editOwnKey(c, *key);
}

}  // namespace pgp
