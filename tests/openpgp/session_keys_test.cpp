// The session-key packets that open an encrypted message, read for their
// kind, version and public-key algorithm.

#include "openpgp/session_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "openpgp/packet_builder.h"

namespace openpgp {
namespace {

using namespace packet_builder;

using Fields = std::vector<std::tuple<int, int, int>>;

// Each packet's tag, version and algorithm.
Fields read(const std::string& message) {
    Fields out;
    for (const auto& p : sessionKeyPackets(message)) {
        out.emplace_back(p.tag, p.version, p.algorithm);
    }
    return out;
}

TEST(SessionKeyPackets, GiveKindVersionAndAlgorithm) {
    const std::string keyId(8, '\x11');
    std::string v3 = newPacket(1, bytes({3}) + keyId + bytes({18}) + std::string(40, 'k'));
    std::string v3Old = oldPacket(1, bytes({3}) + keyId + bytes({1}) + std::string(40, 'k'), 2);
    std::string v6 = newPacket(1, bytes({6, 21, 4}) + std::string(20, 'f') + bytes({25}) + "k");
    std::string anonymous = newPacket(1, bytes({6, 0, 25}) + "k");
    std::string symmetric = newPacket(3, bytes({4, 9, 3, 8}) + "salt8byt" + bytes({96}));
    std::string marker = bytes({0xa8, 0x03, 'P', 'G', 'P'});
    std::string data = newPacket(18, bytes({1}) + std::string(30, 'd'));
    EXPECT_EQ(read(marker + v3 + v3Old + symmetric + data),
              (Fields{{1, 3, 18}, {1, 3, 1}, {3, 4, -1}}));
    EXPECT_EQ(read(v6 + anonymous + data), (Fields{{1, 6, 25}, {1, 6, 25}}));
    // Cut off, or too short to name the algorithm.
    EXPECT_EQ(read(v3.substr(0, 5)), Fields{});
    EXPECT_EQ(read(newPacket(1, bytes({3, 1, 2}))), (Fields{{1, 3, -1}}));
    EXPECT_EQ(read(data + v3), Fields{});
}

}  // namespace
}  // namespace openpgp
