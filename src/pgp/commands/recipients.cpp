#include "pgp/commands/recipients.h"

#include <algorithm>

namespace pgp {

namespace {

// Why a matching key cannot take a message, or empty when it can.
std::string unusable(const ListedKey& k) {
    if (k.revoked()) {
        return "revoked";
    }
    if (k.expired()) {
        return "expired";
    }
    if (k.disabled()) {
        return "switched off";
    }
    if (!k.canEncrypt()) {
        return "not able to encrypt";
    }
    return "";
}

void sayRecipient(Context& c, const std::string& name, const ListedKey& key) {
    c.terminal.say("Recipient \"" + name + "\": key ID " + key.keyId + ", \"" +
                   key.primaryUserId() + "\".");
}

bool confirmUncertified(Context& c) {
    c.terminal.say(
        "WARNING: this key is not certified by anyone you trust, so it may"
        " not belong to that person.");
    return c.terminal.confirm("Are you sure you want to use this public key");
}

bool wasConfirmed(const RecipientChoice& choice, const std::string& fingerprint) {
    return std::find(choice.confirmed.begin(), choice.confirmed.end(), fingerprint) !=
           choice.confirmed.end();
}

// The first key matching `name` that can take a message; nothing, with the
// reason said, when none can.
const ListedKey* usableKey(Context& c, const std::vector<ListedKey>& keys,
                           const std::string& name) {
    auto found = matchKeys(keys, name);
    std::string reason;
    for (const auto* k : found) {
        std::string why = unusable(*k);
        if (why.empty()) {
            return k;
        }
        if (reason.empty()) {
            reason = why;
        }
    }
    c.terminal.say(found.empty() ? "No public key matches the recipient \"" + name + "\"."
                                 : "The key for \"" + name + "\" is " + reason + ".");
    c.terminal.say("Nothing was encrypted.");
    return nullptr;
}

// The index of the chosen key that gpg's question is about, by the key id
// (of the key or of its subkey) that gpg names; the first not yet named
// when it names none of them.
size_t keyAskedAbout(const RecipientChoice& choice, const std::string& keyId) {
    for (size_t i = 0; i < choice.keys.size(); ++i) {
        const ListedKey& k = choice.keys[i];
        bool subKey = std::any_of(k.subKeys.begin(), k.subKeys.end(),
                                  [&](const SubKeyEntry& s) { return s.keyId == keyId; });
        if (k.keyId == keyId || subKey) {
            return i;
        }
    }
    return choice.said;
}

}  // namespace

std::optional<std::vector<std::string>> recipientNames(Context& c, std::vector<std::string> names) {
    if (names.empty()) {
        auto typed = askUserId(c, "Enter the user id of the recipient: ");
        if (!typed) {
            return std::nullopt;
        }
        names.push_back(*typed);
    }
    return names;
}

void sayRecipientsTo(Context& c, RecipientChoice& choice, size_t upTo) {
    for (; choice.said <= upTo && choice.said < choice.keys.size(); ++choice.said) {
        sayRecipient(c, choice.names[choice.said], choice.keys[choice.said]);
    }
}

bool chooseRecipients(Context& c, RecipientChoice& choice) {
    auto keys = c.session.listPublic(false);
    const size_t said = choice.said;
    std::vector<ListedKey> earlier = std::move(choice.keys);
    choice.keys.clear();
    for (size_t i = 0; i < choice.names.size(); ++i) {
        const ListedKey* chosen = usableKey(c, keys, choice.names[i]);
        if (chosen == nullptr) {
            return false;
        }
        if (i >= said || earlier[i].fingerprint != chosen->fingerprint) {
            sayRecipient(c, choice.names[i], *chosen);
        }
        if (!chosen->valid() && !wasConfirmed(choice, chosen->fingerprint) &&
            !confirmUncertified(c)) {
            c.terminal.say("Nothing was encrypted.");
            return false;
        }
        choice.keys.push_back(*chosen);
    }
    choice.said = choice.keys.size();
    return true;
}

std::optional<std::vector<ListedKey>> keysFromFile(Context& c,
                                                   const std::vector<std::string>& names) {
    auto keys = c.session.keysOfFile();
    if (!keys) {
        return std::nullopt;
    }
    std::vector<ListedKey> chosen;
    for (const auto& name : names) {
        auto found = matchKeys(*keys, name);
        if (found.empty() || found.front()->validity != '-') {
            return std::nullopt;
        }
        chosen.push_back(*found.front());
    }
    return chosen;
}

GpgAnswer recipientAnswer(Context& c, RecipientChoice& choice, GpgAnswer passphrase) {
    return [&c, &choice, passphrase](const StatusLine& q,
                                     const RunStatus& sofar) -> std::optional<SecretString> {
        if (q.status != Status::GetBool || q.arg(0) != "untrusted_key.override") {
            return passphrase(q, sofar);
        }
        size_t at = keyAskedAbout(choice, sofar.hintKeyId);
        sayRecipientsTo(c, choice, at);
        if (!confirmUncertified(c)) {
            choice.declined = true;
            return SecretString("n");
        }
        if (at < choice.keys.size()) {
            choice.confirmed.push_back(choice.keys[at].fingerprint);
        }
        return SecretString("y");
    };
}

}  // namespace pgp
