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

}  // namespace

int keyRemove(Context& c) {
    bool secret = namesSecring(c);
    std::vector<ListedKey> keys;
    const ListedKey* key = findKey(c, keys, secret);
    if (key == nullptr) {
        return kFailure;
    }
    showKeyLine(c.terminal, *key);
    std::string fpr = key->fingerprint;
    if (secret) {
        if (!c.terminal.confirm("Are you sure you want to remove this secret key")) {
            c.terminal.say(kNothingRemoved);
            return kFailure;
        }
        if (!c.session.removeSecretKey(fpr)) {
            c.terminal.say(kNothingRemoved);
            return kFailure;
        }
        return commitChanges(c) ? (c.terminal.say("Secret key removed."), kSuccess) : kFailure;
    }
    std::string pattern = userIdWords(c);
    std::vector<size_t> matching;
    for (size_t i = 0; i < key->userIds.size(); ++i) {
        if (pattern.empty() || userIdMatches(pattern, key->userIds[i].text)) {
            matching.push_back(i);
        }
    }
    if (key->userIds.size() > 1 && matching.size() < key->userIds.size() && !matching.empty() &&
        c.terminal.confirm("This key has " + std::to_string(key->userIds.size()) +
                           " user ids. Remove only the user id \"" +
                           key->userIds[matching[0]].text + "\"")) {
        if (!editKey(c, fpr, {"uid " + std::to_string(matching[0] + 1), "deluid"},
                     {"keyedit.remove.uid.okay"}, Rings::Public)) {
            c.terminal.say("The user id could not be removed.");
            return kFailure;
        }
        return commitChanges(c) ? (c.terminal.say("User id removed."), kSuccess) : kFailure;
    }
    // One's own key: its secret key stays behind, useless without it.
    const bool own = c.session.hasSecret(fpr);
    if (own && c.session.gnupgHome()) {
        return removeOwnKeyFromHome(c, *key);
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

}  // namespace pgp
