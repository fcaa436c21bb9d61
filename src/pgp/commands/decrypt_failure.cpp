#include "pgp/commands/decrypt_failure.h"

#include <optional>
#include <string>
#include <vector>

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

// Why GnuPG's agent gave no session key, from the error codes gpg passes on
// (ERROR pkdecrypt_failed, say): nothing when no code tells of the agent or
// its pinentry.
std::optional<std::string> agentFault(const std::vector<int>& errors) {
    for (int error : errors) {
        switch (error) {
            case 77:  // no agent
                return "GnuPG's agent could not be reached";
            case 85:  // no pinentry
                return "GnuPG's agent cannot start its pinentry to ask for the pass phrase (see"
                       " pinentry-program in gpg-agent.conf)";
            case 86:  // the pinentry failed
                return "the pinentry of GnuPG's agent failed";
            case 62:  // timed out
                return "the pinentry of GnuPG's agent was given no pass phrase in time";
            case 99:   // cancelled
            case 198:  // cancelled altogether
                return "the pass phrase was not given";
            default:
                break;
        }
    }
    return std::nullopt;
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
    } else if (auto fault = agentFault(status.errors)) {
        c.terminal.say("Cannot decrypt: " + *fault + ".");
    } else if (d.noSecretKey) {
        c.terminal.say("Cannot decrypt: the message is not for any of your keys.");
    } else if (d.encrypted && d.sessionAlgorithm != 0 && !d.integrityProtected && !d.okay) {
        // Only a message whose session key was found (DECRYPTION_INFO) is
        // known to lack its integrity check.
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
