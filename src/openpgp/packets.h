#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a sequence of OpenPGP packets is, read with the packet reader from
// their headers: the key blocks of a keyring file and which keys are of
// version 3 (PGP 2), or the kind of message that a file starts with. Nothing
// here looks inside a packet beyond the key packet's version and modulus.

namespace openpgp {

struct KeyBlock {
    size_t offset = 0;
    size_t length = 0;
    int version = 0;      // of the key packet: 2 or 3 for PGP 2's keys, 4 and up for GnuPG's
    bool secret = false;  // a secret-key packet starts it
};

// The blocks of a keyring file, or nothing when the data is not a well-formed
// sequence of key blocks (garbage, truncated, not starting with a key, or a
// packet without a definite length, which keyrings never use).
std::optional<std::vector<KeyBlock>> splitKeyBlocks(std::string_view data);

// The key ids (16 upper-case hex digits) of the version-3 RSA keys of a
// keyring: the low 64 bits of each key's modulus, as PGP 2 named them.
std::vector<std::string> version3KeyIds(std::string_view keyring);

// The tag of the first packet, from its first byte alone (its length is not
// judged), or -1 when the data does not start with one.
int firstPacketTag(std::string_view data);

// The tags of the packets that `data` starts with, up to `most` of them,
// marker packets (which carry nothing, RFC 4880 5.8) skipped. Reading stops
// at a header that the standard does not allow, and after a packet whose
// length is partial or indeterminate or whose header or body runs past the
// end of `data`: its tag is the last one given.
std::vector<int> leadingPacketTags(std::string_view data, size_t most);

// What a message is, from its leading packets.
enum class MessageShape {
    Unknown,
    Keys,       // a key block
    Encrypted,  // to public keys or a pass phrase
    Signed,     // signed or literal data, the signatures before or after it
    Detached,   // signatures alone: the signed data is elsewhere
};
MessageShape shapeOf(const std::vector<int>& leadingTags);

}  // namespace openpgp
