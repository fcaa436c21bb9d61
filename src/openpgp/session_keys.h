#pragma once

#include <string_view>
#include <vector>

// The packets that open an encrypted message, each carrying the session key
// for one recipient or pass phrase: their kind, version and, for a public
// key, its algorithm. Enough to name what a message needs without trying to
// decrypt it.

namespace openpgp {

struct SessionKeyPacket {
    int tag = 0;         // 1: for a public key, 3: for a pass phrase
    int version = 0;     // 3 or 6 (public key), 4 to 6 (pass phrase); 0 when cut off
    int algorithm = -1;  // the public-key algorithm; -1 for a pass phrase or when unreadable
};

// The session-key packets that `message` starts with (marker packets
// skipped), up to the first packet of another kind.
std::vector<SessionKeyPacket> sessionKeyPackets(std::string_view message);

}  // namespace openpgp
