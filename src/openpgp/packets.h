#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The outer structure of OpenPGP data, read from the packet headers alone:
// enough to split a keyring file into the block of each key, to see which
// keys are of version 3 (PGP 2), and to undo or add ASCII armour. Nothing here
// looks inside a packet beyond the key packet's version byte.

namespace openpgp {

struct KeyBlock {
    size_t offset = 0;
    size_t length = 0;
    int version = 0;      // of the key packet: 2 or 3 for PGP 2's keys, 4 and up for GnuPG's
    bool secret = false;  // a secret-key packet starts it
};

// The blocks of a keyring file, or nothing when the data is not a well-formed
// sequence of key blocks (garbage, truncated, or not starting with a key).
std::optional<std::vector<KeyBlock>> splitKeyBlocks(std::string_view data);

// The key ids (16 upper-case hex digits) of the version-3 RSA keys of a
// keyring: the low 64 bits of each key's modulus, as PGP 2 named them.
std::vector<std::string> version3KeyIds(std::string_view keyring);

// The tag of the first packet, or -1 when the data does not start with one.
int firstPacketTag(std::string_view data);

// The tags of the packets that `data` starts with, up to `most` of them,
// marker packets (which carry nothing, RFC 4880 5.8) skipped. Reading stops
// after a packet whose length is partial or indeterminate, or whose body runs
// past the end of `data`: its tag is the last one given.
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

bool looksArmoured(std::string_view data);
// Whether every armour that starts a line of `text` has its header lines
// ("Name: value") ended by a blank line (nothing but spaces, tabs and a
// carriage return) before its base64 text; an armour cut off before that
// point is not judged. Any other line there (a form feed, no-break spaces,
// base64 straight after the header) means the armour is damaged.
bool armourHeadersEndWell(std::string_view text);
// The binary content of every armoured block in `data`, in order; nothing
// when none decodes.
std::optional<std::string> dearmour(std::string_view data);
std::string armour(std::string_view binary, std::string_view kind);
// The tag of the first packet in the first armoured block of `text`, decoding
// only the start of it (the rest may be missing); -1 when there is none.
int firstArmouredTag(std::string_view text);
// The binary content of the start of the first armoured block of `text`: about
// `most` bytes, fewer when the block is shorter or cut off.
std::string dearmouredStart(std::string_view text, size_t most);

}  // namespace openpgp
