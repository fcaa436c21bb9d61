#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "openpgp/armour.h"
#include "openpgp/packets.h"
#include "openpgp/secret_blocks.h"
#include "pgp/base/files.h"
#include "pgp/base/spool.h"
#include "pgp/base/text.h"
#include "pgp/commands/commands.h"

namespace pgp {

namespace {

constexpr const char* kNothingRemoved = "Nothing was removed.";
constexpr const char* kOwnKeyNote =
    "This is your own key; its secret key in secring.pgp stays and cannot be used without it.\n";

bool namesSecring(const Context& c) {
    return c.args.keyring && baseName(*c.args.keyring) == "secring.pgp";
}

// The path as it names the file from anywhere: relative ones put under the
// current directory.
std::string fullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char* here = ::getcwd(nullptr, 0);
    std::string full = here != nullptr ? std::string(here) + "/" + path : path;
    std::free(here);
    return full;
}

std::string userIdWords(const Context& c) {
    return joinWords(c.args.words, 0, c.args.words.size());
}

bool commit(Context& c) {
    std::string error;
    if (!c.session.commit(error)) {
        c.terminal.say(error);
        return false;
    }
    return true;
}

bool sync(Context& c) {
    std::string error;
    if (!c.session.syncSecret(error)) {
        c.terminal.say(error);
        return false;
    }
    return true;
}

// gpg's key editor driven through its command descriptor: each prompt for a
// command gets the next one, then "save"; yes-no questions named in `yes`
// are answered yes.
bool editKey(Context& c, const std::string& fingerprint, std::vector<std::string> commands,
             std::vector<std::string> yes, Rings rings) {
    commands.push_back("save");
    size_t next = 0;
    GpgAnswer passphrase = passphraseAnswer(c.terminal);
    GpgJob job;
    job.args = {"--edit-key", fingerprint};
    job.answer = [&](const StatusLine& q, const RunStatus& sofar) -> std::optional<SecretString> {
        if (q.keyword == "GET_LINE" && q.arg(0) == "keyedit.prompt") {
            if (next < commands.size()) {
                return SecretString(commands[next++]);
            }
            return std::nullopt;
        }
        if (q.keyword == "GET_BOOL") {
            for (const auto& y : yes) {
                if (q.arg(0) == y) {
                    return SecretString("y");
                }
            }
            return std::nullopt;
        }
        return passphrase(q, sofar);
    };
    auto out = c.session.gpg(rings).run(job);
    return out.ok() && next == commands.size();
}

// The key a key command is about: from the public keyring, or from the
// secret one when it is named.
const KeyEntry* findKey(Context& c, std::vector<KeyEntry>& keys, bool secret) {
    keys = secret ? c.session.listSecret() : c.session.listPublic(false);
    return chooseKey(c, keys, userIdWords(c), "the key");
}

std::string shortId(const std::string& fingerprint) {
    return fingerprint.substr(fingerprint.size() > 16 ? fingerprint.size() - 16 : 0);
}

// What an import did, key by key, and what it refused and why.
void reportImport(Context& c, const ImportResult& r) {
    auto keys = c.session.listPublic(false);
    for (const auto& k : r.keys) {
        if (k.secret()) {
            continue;  // a secret key's own report comes from its import into secring.pgp
        }
        std::string what = k.added() ? "added" : (k.updated() ? "updated" : "already there");
        std::string uid;
        for (const auto& e : keys) {
            if (e.fingerprint == k.fingerprint) {
                uid = e.primaryUserId();
            }
        }
        c.terminal.say("Key " + shortId(k.fingerprint) + " \"" + uid + "\": " + what + ".");
    }
    if (r.newRevocations > 0) {
        c.terminal.say(std::to_string(r.newRevocations) + " revocation certificate" +
                       (r.newRevocations > 1 ? "s" : "") +
                       " applied: the key is revoked from now on.");
    }
    if (r.withoutUserId > 0) {
        c.terminal.say(std::to_string(r.withoutUserId) +
                       " key(s) not added: no user id signed by the key itself.");
    }
    for (const auto& p : r.problems) {
        c.terminal.say("Key " + shortId(p.fingerprint) + " not added: " +
                       (p.reason == 1
                            ? "it is not a valid key."
                            : (p.reason == 4 ? "it could not be stored." : "GnuPG refused it.")));
    }
}

// An import that changed nothing: why, and whether that is as it should be
// (everything in the file is in the keyring already).
bool explainNothingAdded(Context& c, const std::string& binary, const ImportResult& r) {
    auto tags = openpgp::leadingPacketTags(binary, 2);
    bool signatureAlone = !tags.empty() && tags.front() == 2;
    if (signatureAlone && r.considered == 0) {
        c.terminal.say(
            "The file holds a signature alone (a revocation certificate?) for a key that is not"
            " in your keyring; nothing was added.");
        return false;
    }
    if (signatureAlone) {
        c.terminal.say(
            "The revocation certificate in the file is applied already; nothing was added.");
        return true;
    }
    if (r.considered > 0 && r.unchanged == r.considered) {
        c.terminal.say("Every key in the file is in your keyring already; nothing was added.");
        return true;
    }
    c.terminal.say("No key could be added from this file.");
    return false;
}

// The binary form of key data: its armour taken off into `dearmoured`, else
// the data itself, not copied (a key file may be large).
const std::string& binaryOf(const std::string& data, std::string& dearmoured) {
    if (!openpgp::looksArmoured(data)) {
        return data;
    }
    dearmoured = openpgp::dearmour(data).value_or("");
    return dearmoured;
}

// An import in which GnuPG could not store every key (a full disk, say): it
// fails without naming the key, where a key it refuses is named.
bool importFailed(const GpgOutcome& out, const ImportResult& r) {
    return !out.started || (out.exitCode != 0 && r.problems.empty());
}

int countVersion3(const std::string& data) {
    std::string dearmoured;
    auto blocks = openpgp::splitKeyBlocks(binaryOf(data, dearmoured));
    int n = 0;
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

}  // namespace

namespace {

// A file whose only armour is guarded as GnuPG guards the revocation
// certificates it makes: a colon before the armour's first line.
bool onlyGuardedArmour(std::string_view data) {
    constexpr std::string_view kBegin = "-----BEGIN PGP ";
    bool guarded = false;
    for (size_t at = data.find(kBegin); at != std::string_view::npos;
         at = data.find(kBegin, at + 1)) {
        if (at == 0 || data[at - 1] == '\n' || data[at - 1] == '\r') {
            return false;
        }
        guarded = guarded || data[at - 1] == ':';
    }
    return guarded;
}

bool holdsSecretKeys(const std::string& binary) {
    auto blocks = openpgp::splitKeyBlocks(binary);
    for (const auto& b : blocks ? *blocks : std::vector<openpgp::KeyBlock>{}) {
        if (b.secret) {
            return true;
        }
    }
    return false;
}

// What addSecretKeys gives when GnuPG's agent, the home or the disk failed
// (said already; nothing is to be added).
constexpr int kStoreFault = -2;

// A secret-key block without signatures, which GnuPG took with the public
// key of the keyring, completed from that key so that it stands alone.
bool completeFromKeyring(Context& c, const std::string& fingerprint, std::string& block) {
    GpgJob job;
    job.args = {"--export", "--", fingerprint};
    auto out = c.session.gpg(Rings::SecretThenPublic).run(job);
    auto completed = out.ok() ? openpgp::completedSecretBlock(block, out.output) : std::nullopt;
    if (!completed) {
        return false;
    }
    block = std::move(*completed);
    return true;
}

// Takes the secret keys of `binary` into secring.pgp, each after GnuPG has
// taken it into the working home (so that one it cannot use is never called
// added); they are our own keys, trusted ultimately as a key made here is.
// The number taken, -1 when none could be, or kStoreFault; `ownTrust` gets
// their lines of owner trust, to be set once their public keys are in the
// keyring, and `added` what is to be said once secring.pgp is written.
int addSecretKeys(Context& c, const std::string& binary, std::string& ownTrust,
                  std::vector<std::string>& added) {
    auto blocks = openpgp::splitKeyBlocks(binary);
    int taken = 0;
    for (const auto& b : blocks ? *blocks : std::vector<openpgp::KeyBlock>{}) {
        if (!b.secret || b.version < 4) {
            continue;
        }
        std::string block = binary.substr(b.offset, b.length);
        ImportHandler import;
        GpgJob job;
        job.args = {"--batch", "--import"};
        job.input = &block;
        job.handlers = {&import};
        c.session.gpg(Rings::SecretThenPublic).run(job);
        const ImportResult& r = import.result();
        std::string fpr;
        for (const auto& k : r.keys) {
            if (k.secret()) {
                fpr = k.fingerprint;
            }
        }
        if (fpr.empty() || r.secretImported + r.secretUnchanged == 0) {
            if (auto fault = c.session.secretStoreFault()) {
                c.terminal.say("GnuPG could not store a secret key of the file: " + *fault +
                               ". No key was added.");
                return kStoreFault;
            }
            c.terminal.say(
                r.withoutUserId > 0
                    ? "A secret key in the file has no user id signed by the key itself, which"
                      " GnuPG needs: add its public key first (pgp -ka with the public key"
                      " file), then this file again. It was not added."
                    : "A secret key in the file cannot be used by GnuPG; it was not added.");
            continue;
        }
        if (!openpgp::holdsSignatures(block) && !completeFromKeyring(c, fpr, block)) {
            c.terminal.say("The secret key " + fpr +
                           " holds no signatures of its own and its public key could not complete"
                           " it, so it cannot be kept in secring.pgp; it was not added.");
            continue;
        }
        added.push_back("Secret key " + fpr +
                        (c.session.hasSecret(fpr) ? ": updated." : ": added."));
        c.session.putSecretBlock(fpr, block);
        ownTrust += fpr + ":6:\n";
        ++taken;
    }
    return taken == 0 ? -1 : taken;
}

// Standard input goes to a spool first, and no further than the limit of a
// key file: the keys are then read with their size known.
std::optional<std::string> readKeysFromStandardInput(std::string& error) {
    const std::string name = "standard input";
    Spool spool;
    if (!spool.ok() || !spool.fill(STDIN_FILENO, kKeyFileLimit)) {
        error = spool.error();
        return std::nullopt;
    }
    if (spool.size() > kKeyFileLimit) {
        error = tooLargeToRead(name, kKeyFileLimit);
        return std::nullopt;
    }
    return readKeyFile(spool.path(), name, error);
}

// What every key file must be before a key of it is taken; false, with the
// reason said, when it is not.
bool keyFileAcceptable(Context& c, const std::string& data) {
    if (onlyGuardedArmour(data)) {
        c.terminal.say(
            "The armour in this file is guarded by a colon (:) before its first line, as on a"
            " revocation certificate kept against use by accident; nothing was added. To use"
            " it, remove that colon first.");
        return false;
    }
    if (openpgp::looksArmoured(data) && !openpgp::armourHeadersEndWell(data)) {
        c.terminal.say(kDamagedArmour);
        return false;
    }
    return true;
}

// Adds a key file's keys to a GnuPG home: gpg takes them all, secret keys
// with them (their pass phrases asked as gpg asks); the version-3 keys that
// GnuPG 2.2 cannot take are named one by one.
int addKeysToHome(Context& c, const std::string& data) {
    std::string dearmoured;
    const std::string& binary = binaryOf(data, dearmoured);
    for (const auto& id : openpgp::version3KeyIds(binary)) {
        c.terminal.say("Key " + id +
                       ": a version-3 (PGP 2) key, which GnuPG 2.2 cannot take; it was not"
                       " added.");
    }
    if (c.args.action == Action::Decrypt && !c.terminal.confirm("Add these keys to your keyring")) {
        return kFailure;
    }
    ImportHandler import;
    GpgJob job;
    job.args = {"--import"};
    if (c.terminal.batch()) {
        job.args.insert(job.args.begin(), "--batch");  // secret keys kept as they come
    }
    job.input = &data;
    job.handlers = {&import};
    job.answer = passphraseAnswer(c.terminal);
    auto out = c.session.gpg(Rings::Public).run(job);
    const ImportResult& r = import.result();
    if (!r.changedAnything() && r.secretImported == 0) {
        reportImport(c, r);
        return explainNothingAdded(c, binary, r) ? kSuccess : kFailure;
    }
    std::string error;
    c.session.commit(error);
    for (const auto& k : r.keys) {
        if (k.secret()) {
            c.terminal.say(
                "Secret key " + k.fingerprint +
                (k.added() ? ": added." : (k.updated() ? ": updated." : ": already there.")));
        }
    }
    reportImport(c, r);
    return importFailed(out, r) ? kFailure : kSuccess;
}

}  // namespace

int addKeys(Context& c, const std::string& data, bool toSecret) {
    std::string error;
    if (!c.session.checkWritable(c.session.pubringPath(), error) ||
        (toSecret && !c.session.checkWritable(c.session.secringPath(), error))) {
        c.terminal.say(error);
        return kFailure;
    }
    if (!keyFileAcceptable(c, data)) {
        return kFailure;
    }
    if (c.session.gnupgHome()) {
        return addKeysToHome(c, data);
    }
    noteVersion3(c, countVersion3(data), "the key file");
    if (c.args.action == Action::Decrypt && !c.terminal.confirm("Add these keys to your keyring")) {
        return kFailure;
    }
    std::string dearmoured;
    const std::string& read = binaryOf(data, dearmoured);
    // Secret-key blocks without signatures are completed from their public
    // keys in the same file: gpg then takes them, and secring.pgp keeps them
    // whole. Only a file with secret keys is copied for it.
    std::string completed;
    bool rewritten = false;
    if (holdsSecretKeys(read)) {
        completed = openpgp::withSecretBlocksCompleted(read);
        rewritten = completed != read;
    }
    const std::string& binary = rewritten ? completed : read;
    // gpg takes secret keys into its home as it reads them.
    if (holdsSecretKeys(binary) && !c.session.secretKeysTouched(error)) {
        c.terminal.say(error);
        return kFailure;
    }
    int secretAdded = 0;
    std::string ownTrust;
    std::vector<std::string> secretSaid;
    if (toSecret) {
        secretAdded = addSecretKeys(c, binary, ownTrust, secretSaid);
        if (secretAdded == kStoreFault) {
            return kFailure;
        }
        if (secretAdded < 0) {
            c.terminal.say("The file holds no secret key for " + c.session.secringPath() +
                           " that could be added.");
            return kFailure;
        }
    }
    ImportHandler import;
    GpgJob job;
    job.args = {"--batch", "--import"};
    job.input = rewritten ? &binary : &data;
    job.handlers = {&import};
    auto out = c.session.gpg(Rings::Public).run(job);
    const ImportResult& r = import.result();
    if ((importFailed(out, r) && (r.changedAnything() || secretAdded > 0)) ||
        (!ownTrust.empty() && !c.session.importOwnerTrust(Rings::Public, ownTrust))) {
        c.terminal.say(
            "GnuPG could not store the keys in its working directory; no key was added.");
        return kFailure;
    }
    if (!r.changedAnything() && secretAdded == 0) {
        reportImport(c, r);
        return explainNothingAdded(c, binary, r) ? kSuccess : kFailure;
    }
    // What was added is said once it is in the key directory, never before.
    if (!commit(c)) {
        if (!c.session.changedFiles()) {
            c.terminal.say("No key was added.");
        }
        return kFailure;
    }
    for (const auto& line : secretSaid) {
        c.terminal.say(line);
    }
    reportImport(c, r);
    return kSuccess;
}

int keyAdd(Context& c) {
    if (c.args.words.empty() && !c.args.filter) {
        c.terminal.say("Which key file? Give its name after -ka.");
        return kFailure;
    }
    std::string error;
    std::optional<std::string> data;
    if (c.args.filter) {
        data = readKeysFromStandardInput(error);
    } else {
        data = readKeyFile(c.args.words.front(), c.args.words.front(), error);
    }
    if (!data) {
        c.terminal.say("Cannot read the key file " + error + ".");
        return kFailure;
    }
    return addKeys(c, *data, namesSecring(c));
}

int keyView(Context& c) {
    bool secret = namesSecring(c);
    if (c.args.keyring && !pathExists(secret ? c.session.secringPath() : c.session.pubringPath())) {
        c.terminal.say("There is no keyring " +
                       visible(secret ? c.session.secringPath() : c.session.pubringPath()) + ".");
        return kFailure;
    }
    auto keys = secret ? c.session.listSecret() : c.session.listPublic(c.args.certifications);
    std::string pattern = userIdWords(c);
    std::string ring = secret ? c.session.secringPath() : c.session.pubringPath();
    std::printf("Key ring: '%s'\n", visible(ring).c_str());
    std::printf("Type Bits  Key ID           Created    User ID\n");
    int shown = 0;
    for (const auto* k : matchKeys(keys, pattern)) {
        ++shown;
        std::string state = k->revoked() ? " *** KEY REVOKED ***" : "";
        if (k->expired()) {
            state += " (expired)";
        } else if (!k->expires.empty()) {
            state += " (expires " + showDate(k->expires) + ")";
        }
        if (k->disabled()) {
            state += " [switched off]";
        }
        bool first = true;
        for (const auto& u : k->userIds) {
            if (first) {
                std::printf("%s  %4d  %s %s %s%s\n", k->secret ? "sec" : "pub", k->bits,
                            k->keyId.c_str(), showDate(k->created).c_str(), visible(u.text).c_str(),
                            visible(state).c_str());
            } else {
                std::printf("%39s%s\n", "", visible(u.text).c_str());
            }
            first = false;
            if (c.args.certifications) {
                for (const auto& s : u.certifications) {
                    std::printf("sig         %s %s %s\n", s.keyId.c_str(),
                                showDate(s.created).c_str(), visible(s.userId).c_str());
                }
            }
        }
        if (c.args.fingerprints) {
            std::printf("          Key fingerprint = %s\n",
                        showFingerprint(k->fingerprint).c_str());
        }
    }
    std::printf("%d matching key%s found.\n", shown, shown == 1 ? "" : "s");
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        c.terminal.say("Cannot write the listing to standard output.");
        return kFailure;
    }
    noteVersion3(c, secret ? c.session.version3Secret() : c.session.version3Public(), ring);
    return shown > 0 || pattern.empty() ? kSuccess : kFailure;
}

namespace {

// GnuPG keeps no public key of a home without its secret key: one's own key
// goes as a whole, its secret key first, after gpg's own question.
int removeOwnKeyFromHome(Context& c, const KeyEntry& key) {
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
    std::string error;
    c.session.commit(error);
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
    std::vector<KeyEntry> keys;
    const KeyEntry* key = findKey(c, keys, secret);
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
        return commit(c) ? (c.terminal.say("Secret key removed."), kSuccess) : kFailure;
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
        return commit(c) ? (c.terminal.say("User id removed."), kSuccess) : kFailure;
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
    if (!commit(c)) {
        return kFailure;
    }
    c.terminal.say("Key removed from " + c.session.pubringPath() + ".");
    if (secretToo) {
        c.terminal.say("Secret key removed.");
    }
    return kSuccess;
}

namespace {

bool revoke(Context& c, const KeyEntry& key) {
    if (!sync(c)) {
        return false;
    }
    GpgAnswer passphrase = passphraseAnswer(c.terminal);
    GpgJob job;
    job.args = {"--armor", "--gen-revoke", key.fingerprint};
    job.answer = [&](const StatusLine& q, const RunStatus& sofar) -> std::optional<SecretString> {
        const std::string& keyword = q.arg(0);
        if (q.keyword == "GET_BOOL" &&
            (keyword == "gen_revoke.okay" || keyword == "ask_revocation_reason.okay")) {
            return SecretString("y");
        }
        if (keyword == "ask_revocation_reason.code") {
            return SecretString("0");
        }
        if (keyword == "ask_revocation_reason.text") {
            return SecretString();
        }
        return passphrase(q, sofar);
    };
    auto out = c.session.gpg(Rings::WithSecret).run(job);
    if (!out.ok() || out.output.empty()) {
        return false;
    }
    GpgJob import;
    import.args = {"--batch", "--import"};
    import.input = &out.output;
    return c.session.gpg(Rings::Public).run(import).ok();
}

// The key that the command's user id names, shown, in a public keyring that
// can be written; nullptr (with the reason said) otherwise.
const KeyEntry* findKeyToChange(Context& c, std::vector<KeyEntry>& keys) {
    const KeyEntry* key = findKey(c, keys, false);
    if (key == nullptr) {
        return nullptr;
    }
    showKeyLine(c.terminal, *key);
    std::string error;
    if (!c.session.checkWritable(c.session.pubringPath(), error)) {
        c.terminal.say(error);
        return nullptr;
    }
    return key;
}

}  // namespace

int keyDisable(Context& c) {
    std::vector<KeyEntry> keys;
    const KeyEntry* key = findKeyToChange(c, keys);
    if (key == nullptr) {
        return kFailure;
    }
    if (c.session.hasSecret(key->fingerprint) && !key->revoked()) {
        c.terminal.say(
            "This is your own key. Revoking it is permanent: it cannot be undone, and once the"
            " revoked key is passed on, others will be told not to use it any more. Switching"
            " it off instead only stops its use here, and can be undone.");
        if (c.terminal.confirm("Do you want to permanently revoke your own key")) {
            if (!revoke(c, *key)) {
                c.terminal.say("The key could not be revoked.");
                return kFailure;
            }
            return commit(c) ? (c.terminal.say("Key revoked."), kSuccess) : kFailure;
        }
    }
    bool off = key->disabled();
    if (!c.terminal.confirm(off ? "The key is switched off. Switch it on again"
                                : "Switch this key off, so that it is not used")) {
        return kFailure;
    }
    if (!editKey(c, key->fingerprint, {off ? "enable" : "disable"}, {}, Rings::Public)) {
        c.terminal.say("GnuPG could not change the key.");
        return kFailure;
    }
    if (!commit(c)) {
        return kFailure;
    }
    c.terminal.say(off ? "Key switched on." : "Key switched off.");
    return kSuccess;
}

namespace {

int editTrust(Context& c, const KeyEntry& key) {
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
    return commit(c) ? kSuccess : kFailure;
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

bool changePassphrase(Context& c, const KeyEntry& key, SecretString& passphrase) {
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
        if (q.keyword != "GET_HIDDEN" || q.arg(0) != "passphrase.enter") {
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

}  // namespace

int keyEdit(Context& c) {
    std::vector<KeyEntry> keys;
    const KeyEntry* key = findKeyToChange(c, keys);
    if (key == nullptr) {
        return kFailure;
    }
    std::string error;
    if (!c.session.hasSecret(key->fingerprint)) {
        return editTrust(c, *key);
    }
    if (!c.session.checkWritable(c.session.secringPath(), error)) {
        c.terminal.say(error);
        return kFailure;
    }
    if (!sync(c)) {
        return kFailure;  // Sync said why
    }
    SecretString passphrase;
    bool changed = false;
    if (c.terminal.confirm("Do you want to add a new user id")) {
        auto uid = askUserId(c, "Enter the new user id: ");
        if (!uid || !ownKeyCommand(c, {"--quick-add-uid", key->fingerprint, *uid}, passphrase)) {
            c.terminal.say("The user id was not added.");
            return kFailure;
        }
        changed = true;
        // GnuPG takes the newest self-signed user id for the primary one unless
        // one is marked: a "no" marks the old one again.
        bool primary = c.terminal.confirm("Make it the primary user id");
        std::string marked = primary ? *uid : key->primaryUserId();
        if (!ownKeyCommand(c, {"--quick-set-primary-uid", key->fingerprint, marked}, passphrase)) {
            c.terminal.say("The primary user id could not be set.");
            return kFailure;
        }
    }
    if (c.terminal.confirm("Do you want to change your pass phrase")) {
        if (!changePassphrase(c, *key, passphrase)) {
            c.terminal.say("The pass phrase was not changed.");
            return kFailure;
        }
        changed = true;
        c.terminal.say("Pass phrase changed.");
    }
    if (!changed) {
        return kFailure;
    }
    if (!c.session.exportSecret(key->fingerprint, passphrase, error)) {
        c.terminal.say(error);
        return kFailure;
    }
    return commit(c) ? kSuccess : kFailure;
}

int keySign(Context& c) {
    std::vector<KeyEntry> keys = c.session.listPublic(false);
    const KeyEntry* key = chooseKey(c, keys, userIdWords(c), "the key to certify");
    if (key == nullptr || !sync(c)) {
        return kFailure;
    }
    // Without -u or MyName, the first key of secring.pgp certifies, as in PGP 2.
    std::vector<KeyEntry> own = c.session.listSecret();
    std::string wanted = c.args.signer.value_or(c.config.myName);
    if (wanted.empty()) {
        wanted = c.session.defaultKey().value_or("");
    }
    if (own.empty()) {
        c.terminal.say("There is no secret key to certify with in " + c.session.secringPath() +
                       ".");
        return kFailure;
    }
    const KeyEntry* signer =
        wanted.empty() ? &own.front() : chooseKey(c, own, wanted, "your own key");
    if (signer == nullptr) {
        return kFailure;
    }
    showKeyWithFingerprint(c.terminal, *key);
    if (!c.terminal.confirm("Are you sure you want to certify this key with your key \"" +
                            signer->primaryUserId() + "\"")) {
        return kFailure;
    }
    GpgJob job;
    job.args = {"--local-user", signer->fingerprint, "--quick-sign-key", key->fingerprint};
    job.answer = passphraseAnswer(c.terminal);
    auto out = c.session.gpg(Rings::WithSecret).run(job);
    if (out.status.alreadySigned) {
        c.terminal.say("This key is already certified by your key.");
        return kFailure;
    }
    if (!out.ok()) {
        c.terminal.say("The key was not certified (bad pass phrase?).");
        return kFailure;
    }
    c.terminal.say("Key certified.");
    return commit(c) ? kSuccess : kFailure;
}

int keyExtract(Context& c) {
    const auto& w = c.args.words;
    bool filter = c.args.filter;
    if (!filter && (w.size() % 2 != 0 || w.empty())) {
        c.terminal.say("Give the user id and then the key file, each the same number of words.");
        return kFailure;
    }
    // In filter mode every word is the user id and the key goes to standard output.
    std::string uid = joinWords(w, 0, filter ? w.size() : w.size() / 2);
    std::string file = filter ? "" : joinWords(w, w.size() / 2, w.size());
    if (!filter && extension(file).empty()) {
        file += c.args.armour ? ".asc" : ".pgp";
    }
    // Not even with +force: a key written over secring.pgp or the journal
    // would lose the keys or the last change.
    if (!filter && c.session.isOwnFile(file)) {
        c.terminal.say("The key file " + fullPath(file) +
                       " would be a file of the key directory itself; nothing was written.");
        return kFailure;
    }
    bool secret = namesSecring(c);
    std::vector<KeyEntry> keys = secret ? c.session.listSecret() : c.session.listPublic(false);
    const KeyEntry* key = chooseKey(c, keys, uid, "the key");
    if (key == nullptr || (!filter && !outputAllowed(c, file, c.session.pubringPath()))) {
        return kFailure;
    }
    std::string data;
    if (secret) {
        data = c.session.secretKeyData(key->fingerprint).value_or("");
        if (c.args.armour && !data.empty()) {
            data = openpgp::armour(data, "PRIVATE KEY BLOCK");
        }
    } else {
        GpgJob job;
        job.args = {"--export", key->fingerprint};
        if (c.args.armour) {
            job.args.insert(job.args.begin(), "--armor");
        }
        data = c.session.gpg(Rings::Public).run(job).output;
    }
    std::string error;
    if (filter && !data.empty()) {
        return writeStandardOutput(data) ? kSuccess : kFailure;
    }
    if (data.empty() ||
        !writeFileAtomically(file, data, secret ? Secrecy::Secret : Secrecy::Plain, error)) {
        c.terminal.say("The key was not extracted. " + error);
        return kFailure;
    }
    c.terminal.say("Key \"" + key->primaryUserId() + "\" written to " + fullPath(file) + ".");
    return kSuccess;
}

}  // namespace pgp
