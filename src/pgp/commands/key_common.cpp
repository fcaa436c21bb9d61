/*
 * Steps shared by the key commands: choosing one key from a fresh listing, driving gpg's editor on
 * it, and writing the result back. Session errors are said on the terminal where they occur, so
 * callers of the commit and sync steps need only the bool. The caller owns the key list that a
 * lookup fills and must keep it while using the returned pointer.
 */
#include "pgp/commands/key_common.h"

#include "openpgp/armour.h"
#include "openpgp/packets.h"
#include "pgp/base/files.h"
#include "pgp/base/text.h"

namespace pgp {

bool namesSecring(const Context& c) {
    return c.args.keyring && baseName(*c.args.keyring) == "secring.pgp";
}

std::string userIdWords(const Context& c) {
    return joinWords(c.args.words, 0, c.args.words.size());
}

bool commitChanges(Context& c) {
    auto committed = c.session.commit();
    if (!committed) {
        c.terminal.say(committed.error());
    }
    return committed.ok();
}

bool syncSecretRing(Context& c) {
    auto synced = c.session.syncSecret();
    if (!synced) {
        c.terminal.say(synced.error());
    }
    return synced.ok();
}

bool editKey(Context& c, const std::string& fingerprint, std::vector<std::string> commands,
             std::vector<std::string> yes, Rings rings) {
    // The added "save" counts as a command too: {"disable"} becomes two entries, so `next` must
    // reach 2 for success.
    commands.push_back("save");
    size_t next = 0;
    GpgAnswer passphrase = passphraseAnswer(c.terminal);
    GpgJob job;
    job.args = {"--edit-key", fingerprint};
    job.answer = [&](const StatusLine& q, const RunStatus& sofar) -> std::optional<SecretString> {
        if (q.status == Status::GetLine && q.arg(0) == "keyedit.prompt") {
            if (next < commands.size()) {
                return SecretString(commands[next++]);
            }
            return std::nullopt;
        }
        if (q.status == Status::GetBool) {
            for (const auto& y : yes) {
                if (q.arg(0) == y) {
                    return SecretString("y");
                }
            }
            // A yes-no question not listed in `yes` gets no answer and never reaches the
            // pass-phrase handler.
            return std::nullopt;
        }
        return passphrase(q, sofar);
    };
    auto out = c.session.gpg(rings).run(job);
    // A clean exit is not enough: if gpg ended before taking "save", the edit counts as failed.
    return out.ok() && next == commands.size();
}

const ListedKey* findKey(Context& c, std::vector<ListedKey>& keys, bool secret) {
    keys = secret ? c.session.listSecret() : c.session.listPublic(false);
    return chooseKey(c, keys, userIdWords(c), "the key");
}

const std::string& binaryOf(const std::string& data, std::string& dearmoured) {
    if (!openpgp::looksArmoured(data)) {
        return data;
    }
    // Armour that cannot be decoded yields an empty string, not the armoured text. The result
    // refers to one of the two arguments, so both must outlive it.
    dearmoured = openpgp::dearmour(data).value_or("");
    return dearmoured;
}

int countVersion3(const std::string& data) {
    std::string dearmoured;
    auto blocks = openpgp::splitKeyBlocks(binaryOf(data, dearmoured));
    int n = 0;
    // Data that cannot be split counts as zero keys.
    for (const auto& b : blocks ? *blocks : std::vector<openpgp::KeyBlock>{}) {
        n += b.version < 4;
    }
    return n;
}

void noteVersion3(Context& c, int count, const std::string& where) {
    if (count > 0) {
        c.terminal.say(std::to_string(count) + " version-3 (PGP 2) key" + (count > 1 ? "s" : "") +
                       " in " + where +
                       ": GnuPG cannot use such keys; they are neither shown nor used, and"
                       " are kept as they are.");
    }
}

const ListedKey* findKeyToChange(Context& c, std::vector<ListedKey>& keys) {
    const ListedKey* key = findKey(c, keys, false);
    if (key == nullptr) {
        return nullptr;
    }
    // Shown before the write check, so the user sees which key was meant even when the change is
    // refused.
    showKeyLine(c.terminal, *key);
    if (auto writable = c.session.checkWritable(c.session.pubringPath()); !writable) {
        c.terminal.say(writable.error());
        return nullptr;
    }
    return key;
}

}  // namespace pgp
