#include "pgp/commands/decrypt_failure.h"

#include "openpgp/session_keys.h"

namespace pgp {

namespace {

// The public-key algorithms that GnuPG 2.2 decrypts with: RSA, ElGamal, ECDH.
bool gnupgDecryptsWith(int algorithm) {
    return algorithm == 1 || algorithm == 2 || algorithm == 16 || algorithm == 18 ||
           algorithm == 20;
}

std::string publicKeyAlgorithmName(int algorithm) {
    switch (algorithm) {
        case 25:
            return "X25519 (public-key algorithm 25)";
        case 26:
            return "X448 (public-key algorithm 26)";
        default:
            return "public-key algorithm " + std::to_string(algorithm);
    }
}

// What the message is encrypted with, named from its own session-key
// packets, when GnuPG 2.2 can use none of them (an algorithm or a packet
// version of RFC 9580 that it does not know); nothing otherwise.
std::optional<std::string> unsupportedEncryption(std::string_view packets) {
    constexpr int kPublicKeyPacket = 1;
    auto found = openpgp::sessionKeyPackets(packets);
    for (const auto& p : found) {
        bool usable = p.tag == kPublicKeyPacket ? p.version == 3 && gnupgDecryptsWith(p.algorithm)
                                                : p.version == 4;
        if (usable) {
            return std::nullopt;
        }
    }
    if (found.empty()) {
        return std::nullopt;
    }
    const auto& first = found.front();
    if (first.tag == kPublicKeyPacket && first.algorithm > 0 &&
        !gnupgDecryptsWith(first.algorithm)) {
        return publicKeyAlgorithmName(first.algorithm);
    }
    return std::string("version-") + std::to_string(first.version) +
           (first.tag == kPublicKeyPacket ? " public-key" : " pass-phrase") +
           " session-key packets";
}

}  // namespace

bool decryptionFailed(const DecryptResult& d, const GpgOutcome& out, bool onlyKeyMissing) {
    return !d.succeeded() || !(out.ok() || onlyKeyMissing);
}

bool onlyKeysAreMissing(const GpgOutcome& out, const VerifyResult& v) {
    if (out.exitCode != 2 || !out.unexpected.empty() || v.signatures.empty()) {
        return false;
    }
    for (const auto& s : v.signatures) {
        if (s.verdict == Verdict::Bad) {
            return false;
        }
    }
    return true;
}

void sayWhyNotDecrypted(Context& c, const DecryptResult& d, const RunStatus& status,
                        std::string_view packets) {
    auto unsupported = status.badPassphrase ? std::nullopt : unsupportedEncryption(packets);
    if (unsupported) {
        c.terminal.say("Cannot decrypt: the message is encrypted with " + *unsupported +
                       ", which GnuPG 2.2 does not support.");
    } else if (status.badPassphrase) {
        c.terminal.say("Cannot decrypt: bad pass phrase.");
    } else if (d.noSecretKey) {
        c.terminal.say("Cannot decrypt: the message is not for any of your keys.");
    } else if (d.encrypted && !d.integrityProtected && !d.okay) {
        c.terminal.say(
            "Cannot decrypt: the message has no integrity check, and GnuPG refuses such"
            " messages as unsafe.");
    } else {
        c.terminal.say(
            "Cannot decrypt: the message is damaged, has been changed, or is not for any of"
            " your keys.");
    }
    c.terminal.say("No output was written.");
}

}  // namespace pgp
