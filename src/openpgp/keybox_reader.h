#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "openpgp/keyring_reader.h"

// GnuPG's keybox (pubring.kbx): a file of blobs, each starting with its own
// length (4 bytes, big-endian, itself included), its type and its version.
// The first is a header (type 1, magic "KBXf"); a type 2 blob holds one
// OpenPGP key block, which is listed as a keyring file's keys are. Deleted
// slots (type 0), gpgsm's X.509 certificates (type 3), blobs of types not
// known here and ephemeral OpenPGP blobs (keys fetched for a look-up, not on
// the keyring) are stepped over. Nothing is read past the end of a blob.

namespace openpgp {

// A key block and where it lies in its file.
struct KeyboxKeyBlock {
    std::size_t offset = 0;  // of the key block in the file
    std::string_view data;   // into the file's data
};

struct KeyboxBlocks {
    std::vector<KeyboxKeyBlock> blocks;  // in file order
    // Where the file stopped being a keybox: not a header first, a blob
    // length under 6 or past the end, an OpenPGP blob of another version or
    // whose key block lies outside it. Nothing when all of it was read.
    std::optional<std::size_t> damagedAt;
};

// The key blocks of the keys on the keyring, up to the first damage. An
// empty file is a keybox of no keys.
KeyboxBlocks keyboxKeyBlocks(std::string_view data);

// Chooses the key blocks to list, from the key block's own bytes.
using KeyBlockFilter = std::function<bool(std::string_view keyBlock)>;

// The keys of `blocks` in their order, as readKeyring lists a keyring file's,
// at most `maxHeldBytes` of them; with `keep`, only those of the blocks it
// keeps. Damage inside a block stops the listing there, at its offset in
// the file.
KeyringContents readKeyBlocks(const std::vector<KeyboxKeyBlock>& blocks,
                              const KeyBlockFilter& keep = {},
                              std::size_t maxHeldBytes = kMaxHeldBytes);

// The keys of a keybox, listed as readKeyring lists a keyring file's, at
// most `maxHeldBytes` of them; with `keep`, only those of the blocks it
// keeps. Damage inside a key block stops the listing there, as in a file.
KeyringContents readKeybox(std::string_view data, const KeyBlockFilter& keep = {},
                           std::size_t maxHeldBytes = kMaxHeldBytes);

}  // namespace openpgp
