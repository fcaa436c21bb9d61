/*
 * Switches a public key off or back on, or permanently revokes the user's own key. The chosen
 * key's state decides the questions: an own key not yet revoked is offered revocation first, and
 * declining leads on to the switch. Either change is made through gpg first and committed to the
 * keyrings only if that succeeded.
 */
#include "pgp/base/text.h"
#include "pgp/commands/key_common.h"

namespace pgp {

namespace {

bool revoke(Context& c, const ListedKey& key) {
    // Generating a revocation needs the secret key, so the working home must be in step first.
    if (!syncSecretRing(c)) {
        return false;
    }
    GpgAnswer passphrase = passphraseAnswer(c.terminal);
    GpgJob job;
    job.args = {"--armor", "--gen-revoke", key.fingerprint};
    job.answer = [&](const StatusLine& q, const RunStatus& sofar) -> std::optional<SecretString> {
        const std::string& question = q.arg(0);
        if (q.status == Status::GetBool &&
            (question == "gen_revoke.okay" || question == "ask_revocation_reason.okay")) {
            return SecretString("y");
        }
        if (question == "ask_revocation_reason.code") {
            return SecretString("0");
        }
        if (question == "ask_revocation_reason.text") {
            return SecretString();
        }
        return passphrase(q, sofar);
    };
    auto out = c.session.gpg(Rings::WithSecret).run(job);
    // Success without any output is also a failure, as there would be no certificate to import.
    if (!out.ok() || out.output.empty()) {
        return false;
    }
    // The first job only prints the certificate; importing it is what marks the public key
    // revoked. `input` points into `out`, which must live until this run ends.
    GpgJob import;
    import.args = {"--batch", "--import"};
    import.input = &out.output;
    return c.session.gpg(Rings::Public).run(import).ok();
}

}  // namespace

int keyDisable(Context& c) {
    std::vector<ListedKey> keys;
    const ListedKey* key = findKeyToChange(c, keys);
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
            // The comma expression says "Key revoked." only after the commit worked, then yields
            // kSuccess.
            return commitChanges(c) ? (c.terminal.say("Key revoked."), kSuccess) : kFailure;
        }
    }
    // Holds the state before the edit, so true means "enable" is sent and "Key switched on." is
    // said at the end.
    bool off = key->disabled();
    if (!c.terminal.confirm(off ? "The key is switched off. Switch it on again"
                                : "Switch this key off, so that it is not used")) {
        return kFailure;
    }
    if (!editKey(c, key->fingerprint, {off ? "enable" : "disable"}, {}, Rings::Public)) {
        c.terminal.say("GnuPG could not change the key.");
        return kFailure;
    }
    if (!commitChanges(c)) {
        return kFailure;
    }
    c.terminal.say(off ? "Key switched on." : "Key switched off.");
    return kSuccess;
}

}  // namespace pgp
