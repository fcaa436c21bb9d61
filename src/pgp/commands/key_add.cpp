#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "openpgp/armour.h"
#include "openpgp/packets.h"
#include "openpgp/secret_blocks.h"
#include "pgp/base/files.h"
#include "pgp/base/spool.h"
#include "pgp/base/text.h"
#include "pgp/commands/key_common.h"
#include "util/result.h"

namespace pgp {

namespace {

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

// An import in which GnuPG could not store every key (a full disk, say): it
// fails without naming the key, where a key it refuses is named.
bool importFailed(const GpgOutcome& out, const ImportResult& r) {
    return !out.started || (out.exitCode != 0 && r.problems.empty());
}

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

// The secret keys of a file taken into secring.pgp: their lines of owner
// trust (to be set once their public keys are in the keyring) and, one line
// per key, what is to be said once secring.pgp is written.
struct SecretKeysTaken {
    std::string ownTrust;
    std::vector<std::string> said;
    // The blocks GnuPG refused: left out of the public import, which gpg
    // would otherwise break off at the first of them.
    std::vector<openpgp::KeyBlock> refused;
    bool any() const { return !said.empty(); }
};

// The fingerprint of the secret key an import took, empty when it took none.
std::string secretKeyImported(const ImportResult& r) {
    std::string fpr;
    for (const auto& k : r.keys) {
        if (k.secret()) {
            fpr = k.fingerprint;
        }
    }
    return r.secretImported + r.secretUnchanged == 0 ? "" : fpr;
}

// One secret-key block imported into the working home: the fingerprint of its
// key, or why GnuPG did not take it.
util::Result<std::string> importSecretBlock(Context& c, const std::string& block) {
    ImportHandler import;
    GpgJob job;
    job.args = {"--batch", "--import"};
    job.input = &block;
    job.handlers = {&import};
    c.session.gpg(Rings::SecretThenPublic).run(job);
    std::string fpr = secretKeyImported(import.result());
    if (!fpr.empty()) {
        return fpr;
    }
    return util::Failure{
        import.result().withoutUserId > 0
            ? "A secret key in the file has no user id signed by the key itself, which"
              " GnuPG needs: add its public key first (pgp -ka with the public key"
              " file), then this file again. It was not added."
            : "A secret key in the file cannot be used by GnuPG; it was not added."};
}

// Takes the secret keys of `binary` into secring.pgp, each after GnuPG has
// taken it into the working home (so that one it cannot use is never called
// added); they are our own keys, trusted ultimately as a key made here is.
// A key GnuPG cannot use is passed over (the reason said); the whole fails
// when none is taken, or at once when GnuPG's agent, the home or the disk
// fails.
util::Result<SecretKeysTaken> addSecretKeys(Context& c, const std::string& binary) {
    auto blocks = openpgp::splitKeyBlocks(binary);
    SecretKeysTaken taken;
    for (const auto& b : blocks ? *blocks : std::vector<openpgp::KeyBlock>{}) {
        if (!b.secret || b.version < 4) {
            continue;
        }
        std::string block = binary.substr(b.offset, b.length);
        auto fpr = importSecretBlock(c, block);
        if (!fpr) {
            if (auto fault = c.session.secretStoreFault()) {
                return util::Failure{"GnuPG could not store a secret key of the file: " + *fault +
                                     ". No key was added."};
            }
            c.terminal.say(fpr.error());
            taken.refused.push_back(b);
            continue;
        }
        if (!openpgp::holdsSignatures(block) && !completeFromKeyring(c, *fpr, block)) {
            c.terminal.say("The secret key " + *fpr +
                           " holds no signatures of its own and its public key could not complete"
                           " it, so it cannot be kept in secring.pgp; it was not added.");
            taken.refused.push_back(b);
            continue;
        }
        taken.said.push_back("Secret key " + *fpr +
                             (c.session.hasSecret(*fpr) ? ": updated." : ": added."));
        c.session.putSecretBlock(*fpr, block);
        taken.ownTrust += *fpr + ":6:\n";
    }
    if (!taken.any()) {
        return util::Failure{"The file holds no secret key for " + c.session.secringPath() +
                             " that could be added."};
    }
    return taken;
}

// Standard input goes to a spool first, and no further than the limit of a
// key file: the keys are then read with their size known.
util::Result<std::string> readKeysFromStandardInput() {
    const std::string name = "standard input";
    Spool spool;
    if (auto filled = spool.fill(STDIN_FILENO, kKeyFileLimit); !filled) {
        return util::Failure{filled.error()};
    }
    if (spool.size() > kKeyFileLimit) {
        return util::Failure{tooLargeToRead(name, kKeyFileLimit)};
    }
    return readKeyFile(spool.path(), name);
}

// Whether keys may be added from `data`: the keyrings can be written, and the
// file's armour is neither guarded nor damaged (the reason said otherwise).
bool mayAddFrom(Context& c, const std::string& data, bool toSecret) {
    if (auto writable = c.session.checkRingsWritable(toSecret); !writable) {
        c.terminal.say(writable.error());
        return false;
    }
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

// What was added, said once it is in the key directory, never before.
int commitAdded(Context& c, const ImportResult& r, const std::vector<std::string>& secretSaid) {
    if (!commitChanges(c)) {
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
    commitChanges(c);  // gpg has changed the home already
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

// `binary` without the key blocks `left`.
std::string without(const std::string& binary, const std::vector<openpgp::KeyBlock>& left) {
    std::string kept;
    size_t from = 0;
    for (const auto& b : left) {
        kept.append(binary, from, b.offset - from);
        from = b.offset + b.length;
    }
    kept.append(binary, from);
    return kept;
}

// Secret-key blocks without signatures are completed from their public keys
// in the same file: gpg then takes them, and secring.pgp keeps them whole.
// The file's packets with them completed; nothing when nothing was to be
// completed (only a file with secret keys is copied for it).
std::optional<std::string> withSecretKeysCompleted(const std::string& binary) {
    if (!holdsSecretKeys(binary)) {
        return std::nullopt;
    }
    std::string completed = openpgp::withSecretBlocksCompleted(binary);
    if (completed == binary) {
        return std::nullopt;
    }
    return completed;
}

// The public keys of the file imported into the working home (`input`, the
// file as given or its packets with secret keys completed), after the secret
// keys `secret` taken from it; then all of it written to the key directory.
int importPublicKeys(Context& c, const std::string& input, const std::string& binary,
                     const SecretKeysTaken& secret) {
    ImportHandler import;
    GpgJob job;
    job.args = {"--batch", "--import"};
    job.input = &input;
    job.handlers = {&import};
    auto out = c.session.gpg(Rings::Public).run(job);
    const ImportResult& r = import.result();
    if ((importFailed(out, r) && (r.changedAnything() || secret.any())) ||
        (!secret.ownTrust.empty() && !c.session.importOwnerTrust(Rings::Public, secret.ownTrust))) {
        c.terminal.say(
            "GnuPG could not store the keys in its working directory; no key was added.");
        return kFailure;
    }
    if (!r.changedAnything() && !secret.any()) {
        reportImport(c, r);
        return explainNothingAdded(c, binary, r) ? kSuccess : kFailure;
    }
    return commitAdded(c, r, secret.said);
}

// Adds a key file's keys to a key directory of PGP 2 keyrings: secret keys
// (when secring.pgp is named) into secring.pgp first, then the public keys
// into pubring.pgp; nothing of it when any part fails.
int addKeysToKeyDir(Context& c, const std::string& data, bool toSecret) {
    noteVersion3(c, countVersion3(data), "the key file");
    if (c.args.action == Action::Decrypt && !c.terminal.confirm("Add these keys to your keyring")) {
        return kFailure;
    }
    std::string dearmoured;
    const std::string& read = binaryOf(data, dearmoured);
    auto completed = withSecretKeysCompleted(read);
    const std::string& binary = completed ? *completed : read;
    // gpg takes secret keys into its home as it reads them.
    auto touched = holdsSecretKeys(binary) ? c.session.secretKeysTouched() : util::Result<void>();
    if (!touched) {
        c.terminal.say(touched.error());
        return kFailure;
    }
    SecretKeysTaken secret;
    if (toSecret) {
        auto taken = addSecretKeys(c, binary);
        if (!taken) {
            c.terminal.say(taken.error());
            return kFailure;
        }
        secret = std::move(*taken);
    }
    if (!secret.refused.empty()) {
        const std::string kept = without(binary, secret.refused);
        return importPublicKeys(c, kept, kept, secret);
    }
    return importPublicKeys(c, completed ? binary : data, binary, secret);
}

}  // namespace

int addKeys(Context& c, const std::string& data, bool toSecret) {
    if (!mayAddFrom(c, data, toSecret)) {
        return kFailure;
    }
    if (c.session.gnupgHome()) {
        return addKeysToHome(c, data);
    }
    return addKeysToKeyDir(c, data, toSecret);
}

int keyAdd(Context& c) {
    if (c.args.words.empty() && !c.args.filter) {
        c.terminal.say("Which key file? Give its name after -ka.");
        return kFailure;
    }
    auto data = c.args.filter ? readKeysFromStandardInput()
                              : readKeyFile(c.args.words.front(), c.args.words.front());
    if (!data) {
        c.terminal.say("Cannot read the key file " + data.error() + ".");
        return kFailure;
    }
    return addKeys(c, *data, namesSecring(c));
}

}  // namespace pgp
