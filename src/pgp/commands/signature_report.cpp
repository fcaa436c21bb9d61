#include "pgp/commands/signature_report.h"

#include <algorithm>

#include "pgp/gpg/keylist.h"

namespace pgp {

namespace {

constexpr int kNoPublicKey = 9;
constexpr int kDigestRefused = 5;
constexpr int kUnknownAlgorithm = 4;

void reportGood(Terminal& t, const Signature& s) {
    t.say("Good signature from user \"" + s.userId + "\".");
    t.say("Signature made " + showDateTime(s.created) + " with key ID " + s.keyId + ".");
    if (s.keyRevoked) {
        t.say("Note: the key has been revoked since; do not rely on it for new messages.");
        return;
    }
    if (s.keyExpired) {
        t.say("Note: the key has expired since.");
        return;
    }
    if (s.validity == Validity::Marginal) {
        t.say(
            "WARNING: this key is only marginally certified; it may not belong to the user"
            " named above.");
    } else if (s.validity != Validity::Full && s.validity != Validity::Ultimate) {
        t.say(
            "WARNING: this key is not certified by anyone you trust; it may not belong to the"
            " user named above.");
    }
}

std::string whyNotChecked(const Signature& s, const std::vector<std::string>& version3Keys) {
    if (s.signatureExpired) {
        return "the signature has expired";
    }
    if (s.errorCode == kNoPublicKey &&
        std::find(version3Keys.begin(), version3Keys.end(), s.keyId) != version3Keys.end()) {
        return "it was made with the version-3 (PGP 2) key " + s.keyId +
               ", which GnuPG cannot check signatures with";
    }
    switch (s.errorCode) {
        case kNoPublicKey:
            return "no public key for key ID " + s.keyId + " in your keyring";
        case kDigestRefused:
            return "it uses " + hashName(s.hashAlgorithm) + ", which is refused as insecure";
        case kUnknownAlgorithm:
            return "it uses an algorithm that GnuPG cannot check";
        default:
            return "GnuPG could not check it (error " + std::to_string(s.errorCode) + ")";
    }
}

std::string revocationReason(int reason) {
    switch (reason) {
        case -1:
        case 0:
            return "with no reason given";
        case 1:
            return "as superseded";
        case 2:
            return "as compromised";
        case 3:
            return "as retired";
        default:
            return "for reason " + std::to_string(reason) + ", which counts as compromised";
    }
}

// Why a signature that verifies is not good, from its key's history.
std::string whyNotGood(const Signature& s) {
    const KeyObjection o = s.objection.value_or(KeyObjection{});
    std::string key = o.subKey ? "the subkey that made it" : "the key";
    std::string since = showDate(std::to_string(o.since));
    switch (o.kind) {
        case KeyObjection::Kind::HardRevoked:
            return key + " was revoked " + revocationReason(o.reason) + " on " + since +
                   ", so no signature made with it is good, whenever it was made";
        case KeyObjection::Kind::RevokedBefore:
            return "it was made on " + showDate(s.created) + ", after " + key + " was revoked " +
                   revocationReason(o.reason) + " on " + since;
        case KeyObjection::Kind::NotYetBound:
            return o.since == 0
                       ? "the subkey that made it is not bound to the key"
                       : "it was made on " + showDate(s.created) +
                             ", before the subkey that made it was bound to its key on " + since;
    }
    return "";
}

}  // namespace

std::string hashName(int algorithm) {
    switch (algorithm) {
        case 1:
            return "MD5";
        case 2:
            return "SHA-1";
        case 3:
            return "RIPEMD-160";
        case 8:
            return "SHA-256";
        case 9:
            return "SHA-384";
        case 10:
            return "SHA-512";
        case 11:
            return "SHA-224";
        default:
            return "hash algorithm " + std::to_string(algorithm);
    }
}

bool reportSignatures(Terminal& t, const VerifyResult& verify,
                      const std::vector<std::string>& version3Keys) {
    if (verify.signatures.empty()) {
        t.say("The file carries no signature that could be checked.");
        return false;
    }
    for (const auto& s : verify.signatures) {
        switch (s.verdict) {
            case Verdict::Good:
                reportGood(t, s);
                break;
            case Verdict::Bad:
                t.say("WARNING: BAD signature from user \"" + s.userId + "\", key ID " + s.keyId +
                      ". The file has been changed since it was signed.");
                break;
            case Verdict::NotChecked:
                t.say("The signature by key ID " + s.keyId +
                      " was not checked: " + whyNotChecked(s, version3Keys) + ".");
                break;
            case Verdict::Invalid:
                t.say("The signature from user \"" + s.userId + "\", key ID " + s.keyId +
                      ", is not good: " + whyNotGood(s) + ".");
                break;
        }
    }
    return verify.allGood();
}

}  // namespace pgp
