/*
 * Rebuilds the body of a version 4 secret key packet as the agent's key file. agentKeyFile has the
 * packet read once for its version, algorithm and keygrip, then walks the body again with one
 * cursor: readPublicNumbers leaves it where the public part ends, and readProtection must follow
 * there and take the rest. transferKey then writes both parts as an inner S-expression, which
 * agentKeyFile nests in the outer one after the public numbers. A step that cannot handle the
 * packet gives nullopt, so no partial file comes out.
 */
#include "openpgp/agent_key_file.h"

#include <array>
#include <vector>

#include "openpgp/body_cursor.h"
#include "openpgp/key_packet.h"
#include "openpgp/key_sexp.h"
#include "openpgp/keygrip.h"

namespace openpgp {

namespace {

// Values of the byte that opens the secret part. In other packets it may be a cipher id itself,
// with no S2K after it, which readProtection refuses.
constexpr int kUnprotected = 0, kSha1Check = 254, kSumCheck = 255;
constexpr int kIteratedSalted = 3;

// How the secret part is kept: encrypted under a pass phrase, or in the
// clear (its numbers, and their checksum).
struct Protection {
    std::string_view check;  // "sha1", "sum"; empty in the clear
    std::string_view cipher;
    // iv, salt and encrypted point into the packet body, so it must outlive this struct.
    std::string_view iv;
    std::string_view hash;
    std::string_view salt;
    // The coded byte is passed on undecoded: 96 stands for 65536 bytes hashed but is written as
    // "96".
    int count = 0;  // coded, as the packet has it
    std::string_view encrypted;
    std::vector<std::string> clear;
    unsigned checksum = 0;
};

// The name gpg gives the key's algorithm when it hands the key to the
// agent, and the count of numbers in its secret part.
struct TransferAlgorithm {
    std::string_view name;
    int secretNumbers;
};
std::optional<TransferAlgorithm> transferAlgorithm(int algorithm) {
    switch (algorithm) {
        case key_algorithm::kRsa:
        case key_algorithm::kRsaEncryptOnly:
        case key_algorithm::kRsaSignOnly:
            return TransferAlgorithm{"RSA", 4};  // d, p, q, u
        case key_algorithm::kElgamalEncrypt:
        case key_algorithm::kElgamal:
            return TransferAlgorithm{"ELG", 1};
        case key_algorithm::kDsa:
            return TransferAlgorithm{"DSA", 1};
        case key_algorithm::kEcdh:
            return TransferAlgorithm{"ECDH", 1};
        case key_algorithm::kEcdsa:
            return TransferAlgorithm{"ECDSA", 1};
        case key_algorithm::kEddsa:
            return TransferAlgorithm{"EDDSA", 1};
        default:
            return std::nullopt;
    }
}

// A zero among the numbers gives nothing: it would be written as no bytes at
// all, which no key has and no S-expression holds.
bool noneZero(const PublicNumbers& pub) {
    for (const auto& [name, value] : pub.numbers) {
        if (value.empty()) {
            return false;
        }
    }
    return true;
}

struct Cipher {
    int id;
    std::string_view name;
    // Also the length of the IV in the packet: a wrong one would shift the boundary between the IV
    // and the encrypted data.
    std::size_t block;
};
constexpr std::array kCiphers{
    Cipher{1, "IDEA", 8},          Cipher{2, "3DES", 8},          Cipher{3, "CAST5", 8},
    Cipher{4, "BLOWFISH", 8},      Cipher{7, "AES", 16},          Cipher{8, "AES192", 16},
    Cipher{9, "AES256", 16},       Cipher{10, "TWOFISH", 16},     Cipher{11, "CAMELLIA128", 16},
    Cipher{12, "CAMELLIA192", 16}, Cipher{13, "CAMELLIA256", 16},
};

std::string_view hashName(int id) {
    switch (id) {
        case 1:
            return "MD5";
        case 2:
            return "SHA1";
        case 3:
            return "RIPEMD160";
        case 8:
            return "SHA256";
        case 9:
            return "SHA384";
        case 10:
            return "SHA512";
        case 11:
            return "SHA224";
        default:
            return {};
    }
}

// A secret part in the clear: its numbers (none of them zero), then their
// 16-bit sum.
std::optional<Protection> readClear(BodyCursor& c, int numbers) {
    Protection p;
    for (int i = 0; i < numbers; ++i) {
        p.clear.push_back(unsignedInteger(c.mpi()));
        // Empty means a zero or a failed read, since both leave unsignedInteger without bytes.
        if (p.clear.back().empty()) {
            return std::nullopt;
        }
    }
    p.checksum = static_cast<unsigned>(c.number(2));
    // left() is 0 on a failed cursor too, so ok() has to be asked as well; bytes after the sum
    // refuse the packet.
    return c.ok() && c.left() == 0 ? std::optional(std::move(p)) : std::nullopt;
}

std::optional<Protection> readProtection(BodyCursor& c, int secretNumbers) {
    const auto usage = static_cast<int>(c.number(1));
    // number gives 0 on an exhausted body, which equals kUnprotected, so ok() is tested first.
    if (c.ok() && usage == kUnprotected) {
        return readClear(c, secretNumbers);
    }
    if (usage != kSha1Check && usage != kSumCheck) {
        return std::nullopt;
    }
    const auto cipherId = static_cast<int>(c.number(1));
    const auto mode = static_cast<int>(c.number(1));
    Protection p;
    p.check = usage == kSha1Check ? "sha1" : "sum";
    p.hash = hashName(static_cast<int>(c.number(1)));
    p.salt = c.take(8);
    p.count = static_cast<int>(c.number(1));
    const Cipher* cipher = nullptr;
    for (const Cipher& known : kCiphers) {
        cipher = known.id == cipherId ? &known : cipher;
    }
    // The fields above were read in the layout of mode 3. For another mode they mean nothing, so
    // it is refused here, before the IV is taken.
    if (!c.ok() || mode != kIteratedSalted || p.hash.empty() || cipher == nullptr) {
        return std::nullopt;
    }
    p.cipher = cipher->name;
    p.iv = c.take(cipher->block);
    // The check, hash or sum, is encrypted along with the numbers, so the rest is taken whole.
    p.encrypted = c.take(c.left());
    return c.ok() && !p.encrypted.empty() ? std::optional(p) : std::nullopt;
}

// The OpenPGP key as gpg hands it to the agent.
std::string transferKey(const PublicNumbers& pub, std::string_view algorithm,
                        const Protection& prot) {
    // Numbers in skey carry no names, so their order alone identifies them: an RSA key in the
    // clear gives n, e, d, p, q, u, each after "_"; in an encrypted one, n and e are followed by
    // "e" and a single block.
    CanonicalSexp s;
    s.open("openpgp-private-key").pair("version", "4").pair("algo", algorithm);
    if (pub.curve != nullptr) {
        s.pair("curve", pub.curve->gcrypt);
    }
    s.open("skey");
    for (const auto& [name, value] : pub.numbers) {
        s.atom("_").atom(value);
    }
    if (prot.check.empty()) {
        for (const auto& value : prot.clear) {
            s.atom("_").atom(value);
        }
        s.close().pair("csum", std::to_string(prot.checksum)).pair("protection", "none");
        return s.close().text();
    }
    s.atom("e").atom(prot.encrypted).close();
    s.pair("csum", "0");
    s.open("protection").atom(prot.check).atom(prot.cipher).atom(prot.iv).atom("3");
    s.atom(prot.hash).atom(prot.salt).atom(std::to_string(prot.count)).close();
    return s.close().text();
}

}  // namespace

std::optional<AgentKeyFile> agentKeyFile(std::string_view secretKeyBody) {
    const std::optional<KeyEntry> key = readKeyPacket(secretKeyBody, true);
    const std::optional<Keygrip> grip = key ? keygrip(secretKeyBody) : std::nullopt;
    // Version 4 is required because readPublicNumbers skips a six-byte header, and an older key
    // has two more bytes there.
    if (!key || key->version != 4 || !grip) {
        return std::nullopt;
    }
    BodyCursor c(secretKeyBody);
    const std::optional<PublicNumbers> pub = readPublicNumbers(c, *key);
    const std::optional<TransferAlgorithm> algorithm = transferAlgorithm(key->algorithm.id);
    if (!pub || !algorithm || !noneZero(*pub)) {
        return std::nullopt;
    }
    const std::optional<Protection> prot = readProtection(c, algorithm->secretNumbers);
    if (!prot) {
        return std::nullopt;
    }
    CanonicalSexp s;
    s.open("protected-private-key").open(pub->algorithm);
    addPublicNumbers(s, *pub);
    s.open("protected").atom("openpgp-native").nested(transferKey(*pub, algorithm->name, *prot));
    s.close().close().close();
    return AgentKeyFile{keygripHex(*grip) + ".key", s.text()};
}

}  // namespace openpgp
