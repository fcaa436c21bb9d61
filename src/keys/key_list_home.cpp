/*
 * Tells whether a keyring path means a GnuPG home and reads that home's keys, all of them or those
 * a filter keeps. For the secret keys, the names of the agent's key files give a set of keygrips,
 * and SecretKeyFilter tests each public key block against it. An unmatched block whose keygrips
 * are not complete falls back on the lister, if there is one. Keybox and keyring files go through
 * different readers but give the same KeyringContents.
 */
#include "keys/key_list_home.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "openpgp/key_packet.h"
#include "openpgp/key_store.h"
#include "openpgp/keybox_reader.h"
#include "openpgp/keygrip.h"
#include "openpgp/packet_reader.h"
#include "openpgp/packets.h"
#include "util/upper_hex.h"

namespace tambrilo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPublicName = "pubring.pgp";
constexpr const char* kSecretName = "secring.pgp";
constexpr const char* kKeyboxName = "pubring.kbx";
constexpr const char* kGnupgKeyringName = "pubring.gpg";
constexpr const char* kSecretKeysDir = "private-keys-v1.d";
constexpr std::string_view kKeySuffix = ".key";
constexpr std::size_t kGripDigits = 40;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The fingerprint of the block's primary key, in hexadecimal; empty when it
// cannot be read.
std::string primaryFingerprint(std::string_view keyBlock) {
    std::string joined;
    const std::optional<openpgp::Packet> p = openpgp::readPacket(keyBlock, 0, joined);
    if (!p) {
        return {};
    }
    const std::optional<openpgp::KeyEntry> key = openpgp::readKeyPacket(p->body, false);
    return key ? util::upperHex(key->fingerprint) : std::string();
}

// A keyring file's keys, only those of the blocks `keep` keeps.
openpgp::KeyringContents keptKeyringKeys(std::string_view data,
                                         const openpgp::KeyBlockFilter& keep) {
    const auto blocks = openpgp::splitKeyBlocks(data);
    if (!blocks) {
        // Data that cannot be split into key blocks counts as damaged from its first byte.
        return openpgp::KeyringContents{.keys = {}, .damagedAt = 0, .fullAt = std::nullopt};
    }
    std::vector<openpgp::KeyboxKeyBlock> located;
    located.reserve(blocks->size());
    for (const openpgp::KeyBlock& b : *blocks) {
        located.push_back({b.offset, data.substr(b.offset, b.length)});
    }
    return openpgp::readKeyBlocks(located, keep);
}

}  // namespace

std::optional<HomeKeyring> homeKeyringOf(const std::string& path) {
    const fs::path p(path);
    const std::string name = p.filename().string();
    if (name != kPublicName && name != kSecretName) {
        return std::nullopt;
    }
    std::string home = p.parent_path().string();
    if (home.empty()) {
        // A bare "pubring.pgp" has no parent path, so its directory is the current one.
        home = ".";
    }
    if (openpgp::keyStoreKind(home) != openpgp::KeyStoreKind::GnupgHome) {
        return std::nullopt;
    }
    return HomeKeyring{std::move(home), name == kSecretName};
}

std::string homePublicKeysFile(const std::string& home) {
    const fs::path keybox = fs::path(home) / kKeyboxName;
    std::error_code error;
    // With the error code, a failed test throws nothing and counts as no keybox; pubring.gpg is
    // then named without a check that it exists.
    return (fs::is_regular_file(keybox, error) ? keybox : fs::path(home) / kGnupgKeyringName)
        .string();
}

std::unordered_set<std::string> secretKeygrips(const std::string& home) {
    std::unordered_set<std::string> grips;
    std::error_code error;
    // A directory that is missing or cannot be opened gives an empty set; an error part-way ends
    // the loop with the names found so far.
    for (fs::directory_iterator it(fs::path(home) / kSecretKeysDir, error), end;
         !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // 40 digits and ".key" make 44 characters. The length is tested first because compare
        // throws when its start lies past the end of the name.
        if (name.size() != kGripDigits + kKeySuffix.size() ||
            name.compare(kGripDigits, kKeySuffix.size(), kKeySuffix) != 0) {
            continue;
        }
        name.resize(kGripDigits);
        if (std::all_of(name.begin(), name.end(), isHexDigit)) {
            // The set is searched by exact text, so digits of file names in lower case must be
            // raised first.
            std::transform(name.begin(), name.end(), name.begin(), upper);
            grips.insert(std::move(name));
        }
    }
    return grips;
}

SecretKeyFilter::SecretKeyFilter(std::unordered_set<std::string> grips, SecretKeyLister lister)
    : grips_(std::move(grips)), lister_(std::move(lister)) {}

bool SecretKeyFilter::operator()(std::string_view keyBlock) {
    const openpgp::KeyBlockGrips block = openpgp::keyBlockGrips(keyBlock);
    for (const openpgp::Keygrip& grip : block.grips) {
        if (grips_.count(openpgp::keygripHex(grip)) > 0) {
            return true;
        }
    }
    if (block.complete || !lister_) {
        return false;
    }
    // asked_ is kept apart from listed_, which is also empty when the lister had no answer;
    // without it, a failed lister would be run again for each further block that needs it.
    if (!asked_) {
        asked_ = true;
        listed_ = lister_();
    }
    return listed_ && listed_->count(primaryFingerprint(keyBlock)) > 0;
}

openpgp::KeyringContents readHomeKeys(std::string_view data, bool keybox,
                                      const openpgp::KeyBlockFilter& keep) {
    if (keybox) {
        return openpgp::readKeybox(data, keep);
    }
    return keep ? keptKeyringKeys(data, keep) : openpgp::readKeyring(data);
}

}  // namespace tambrilo
