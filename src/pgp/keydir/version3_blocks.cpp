#include "pgp/keydir/version3_blocks.h"

#include <string_view>
#include <unordered_set>

#include "openpgp/packets.h"

namespace pgp {

std::string keepVersion3(const std::string& before, const std::string& after) {
    auto old = openpgp::splitKeyBlocks(before);
    if (!old) {
        return after;
    }
    // The blocks `after` holds, looked up by their bytes.
    std::unordered_set<std::string_view> held;
    auto now = openpgp::splitKeyBlocks(after);
    for (const auto& b : now ? *now : std::vector<openpgp::KeyBlock>{}) {
        held.insert(std::string_view(after).substr(b.offset, b.length));
    }
    std::string out = after;
    for (const auto& b : *old) {
        if (b.version >= 4) {
            continue;
        }
        std::string_view block = std::string_view(before).substr(b.offset, b.length);
        if (held.count(block) == 0 && (now || after.find(block) == std::string::npos)) {
            out += block;
            held.insert(block);  // a block written twice in `before` is kept once
        }
    }
    return out;
}

}  // namespace pgp
