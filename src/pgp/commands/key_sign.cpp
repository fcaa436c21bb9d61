/*
 * Certifies a key from the public ring with one of the user's own secret keys. The key to certify
 * is settled first, then the signer; after the user confirms, gpg signs with both named by
 * fingerprint and the change is committed.
 */
#include "pgp/base/text.h"
#include "pgp/commands/key_common.h"

namespace pgp {

int keySign(Context& c) {
    std::vector<ListedKey> keys = c.session.listPublic(false);
    const ListedKey* key = chooseKey(c, keys, userIdWords(c), "the key to certify");
    // The sync must come before listSecret below; it is skipped when no key was chosen.
    if (key == nullptr || !syncSecretRing(c)) {
        return kFailure;
    }
    // Without -u or MyName, the first key of secring.pgp certifies, as in PGP 2;
    // on a GnuPG home the default key of its gpg.conf, when it names one.
    std::vector<ListedKey> own = c.session.listSecret();
    // An empty -u does not fall back to MyName: it goes straight on to defaultKey.
    std::string wanted = c.args.signer.value_or(c.config.myName);
    if (wanted.empty()) {
        wanted = c.session.defaultKey().value_or("");
    }
    if (own.empty()) {
        c.terminal.say("There is no secret key to certify with in " + c.session.secringPath() +
                       ".");
        return kFailure;
    }
    // Points into `own`, which must stay unchanged until the job has its fingerprint.
    const ListedKey* signer =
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
    // Tested before ok(), so that an existing certification is not reported as a bad pass phrase.
    if (out.status.alreadySigned) {
        c.terminal.say("This key is already certified by your key.");
        return kFailure;
    }
    if (!out.ok()) {
        c.terminal.say("The key was not certified (bad pass phrase?).");
        return kFailure;
    }
    c.terminal.say("Key certified.");
    return commitChanges(c) ? kSuccess : kFailure;
}

}  // namespace pgp
