#include "pgp/base/files.h"
#include "pgp/base/text.h"
#include "pgp/commands/key_common.h"

namespace pgp {

namespace {

constexpr const char* kNothingRemoved = "Nothing was removed.";
constexpr const char* kOwnKeyNote =
    "This is your own key; its secret key in secring.pgp stays and cannot be used without it.\n";

// GnuPG keeps no public key of a home without its secret key: one's own key
// goes as a whole, its secret key first, after gpg's own question.
int removeOwnKeyFromHome(Context& c, const ListedKey& key) {
    if (!c.terminal.confirm("This is your own key, which GnuPG removes only with its secret key."
                            " Remove the key and its secret key")) {
        c.terminal.say(kNothingRemoved);
        return kFailure;
    }
    if (!c.session.removeSecretKey(key.fingerprint)) {
        c.terminal.say("The secret key was not removed. " + std::string(kNothingRemoved));
        return kFailure;
    }
    GpgJob job;
    job.args = {"--batch", "--yes", "--delete-keys", key.fingerprint};
    bool removed = c.session.gpg(Rings::Public).run(job).ok();
    commitChanges(c);
    c.terminal.say("Secret key removed.");
    if (!removed) {
        c.terminal.say("The public key could not be removed.");
        return kFailure;
    }
    c.terminal.say("Key removed from " + c.session.pubringPath() + ".");
    return kSuccess;
}

// -kr on secring.pgp: the secret key alone goes.
int removeFromSecring(Context& c, const std::string& fingerprint) {
    if (!c.terminal.confirm("Are you sure you want to remove this secret key")) {
        c.terminal.say(kNothingRemoved);
        return kFailure;
    }
    if (!c.session.removeSecretKey(fingerprint)) {
        c.terminal.say(kNothingRemoved);
        return kFailure;
    }
    return commitChanges(c) ? (c.terminal.say("Secret key removed."), kSuccess) : kFailure;
}

// The positions of the key's user ids that the command's words match (all of
// them when it gives none).
std::vector<size_t> matchingUserIds(const ListedKey& key, const std::string& pattern) {
    std::vector<size_t> matching;
    for (size_t i = 0; i < key.userIds.size(); ++i) {
        if (pattern.empty() || userIdMatches(pattern, key.userIds[i].text)) {
            matching.push_back(i);
        }
    }
    return matching;
}

// A key with several user ids, of which the words match some but not all,
// may lose only the first one they match, when the user says so.
bool removesUserIdOnly(Context& c, const ListedKey& key, const std::vector<size_t>& matching) {
    return key.userIds.size() > 1 && matching.size() < key.userIds.size() && !matching.empty() &&
           c.terminal.confirm("This key has " + std::to_string(key.userIds.size()) +
                              " user ids. Remove only the user id \"" +
                              key.userIds[matching[0]].text + "\"");
}

// Removes the user id at `index` (from 0) through gpg's key editor.
int removeUserId(Context& c, const std::string& fingerprint, size_t index) {
    if (!editKey(c, fingerprint, {"uid " + std::to_string(index + 1), "deluid"},
                 {"keyedit.remove.uid.okay"}, Rings::Public)) {
        c.terminal.say("The user id could not be removed.");
        return kFailure;
    }
    return commitChanges(c) ? (c.terminal.say("User id removed."), kSuccess) : kFailure;
}

// Removes the whole public key, and its secret key too when the user says so.
int removePublicKey(Context& c, const ListedKey& key) {
    const std::string& fpr = key.fingerprint;
    // One's own key: its secret key stays behind, useless without it.
    const bool own = c.session.hasSecret(fpr);
    if (own && c.session.gnupgHome()) {
        return removeOwnKeyFromHome(c, key);
    }
    if (!c.terminal.confirm(std::string(own ? kOwnKeyNote : "") +
                            "Are you sure you want to remove this key")) {
        c.terminal.say(kNothingRemoved);
        return kFailure;
    }
    GpgJob job;
    job.args = {"--batch", "--yes", "--delete-keys", fpr};
    if (!c.session.gpg(Rings::Public).run(job).ok()) {
        c.terminal.say("The key could not be removed.");
        return kFailure;
    }
    bool secretToo = c.session.hasSecret(fpr) &&
                     c.terminal.confirm("Its secret key is in " + c.session.secringPath() +
                                        " too. Remove the secret key as well");
    if (secretToo) {
        c.session.removeSecretKey(fpr);
    }
    // Said once it is so in the key directory, never before.
    if (!commitChanges(c)) {
        return kFailure;
    }
    c.terminal.say("Key removed from " + c.session.pubringPath() + ".");
    if (secretToo) {
        c.terminal.say("Secret key removed.");
    }
    return kSuccess;
}

}  // namespace

int keyRemove(Context& c) {
    bool secret = namesSecring(c);
    std::vector<ListedKey> keys;
    const ListedKey* key = findKey(c, keys, secret);
    if (key == nullptr) {
        return kFailure;
    }
    showKeyLine(c.terminal, *key);
    if (secret) {
        return removeFromSecring(c, key->fingerprint);
    }
    std::vector<size_t> matching = matchingUserIds(*key, userIdWords(c));
    if (removesUserIdOnly(c, *key, matching)) {
        return removeUserId(c, key->fingerprint, matching[0]);
    }
    return removePublicKey(c, *key);
}

}  // namespace pgp
