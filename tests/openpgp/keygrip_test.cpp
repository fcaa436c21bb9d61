// Keygrips as gpg shows them, for every kind of key gpg 2.2 makes.

#include "openpgp/keygrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "openpgp/key_digest.h"
#include "openpgp/keybox_home.h"
#include "openpgp/keybox_reader.h"
#include "openpgp/packet_builder.h"

namespace openpgp {
namespace {

using namespace packet_builder;

TEST(Keygrips, EveryKeyAndSubkeyOfAGpgHomeHasTheGripGpgShows) {
    const keybox_home::KeyboxHome home;
    const std::vector<gpg_keyring::Listed> expected =
        gpg_keyring::listedByGpg(home.gpg("--with-keygrip --with-colons --list-keys"));
    const std::string data = gpg_keyring::readFile(home.keybox());
    const KeyboxBlocks file = keyboxKeyBlocks(data);
    ASSERT_EQ(file.blocks.size(), expected.size());
    std::size_t subkeys = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].keyId);
        const KeyBlockGrips grips = keyBlockGrips(file.blocks[i].data);
        EXPECT_TRUE(grips.complete);
        std::vector<std::string> hex;
        for (const Keygrip& g : grips.grips) {
            hex.push_back(keygripHex(g));
        }
        EXPECT_EQ(hex, expected[i].grips);
        subkeys += hex.size() - 1;
    }
    EXPECT_EQ(subkeys, 3u);  // cv25519, ElGamal, NIST P-384
}

TEST(Keygrips, KeysWithoutAGripHereSayTheBlockIsIncomplete) {
    // A PGP 2 key, an algorithm not known, an unknown curve, a cut-off body;
    // points of a size or form GnuPG never writes, on which libgcrypt would
    // end the program.
    const std::string v3 = oldPacket(kPublicKey, v3KeyBody(0x1234, 788918400, 0));
    const std::string unknown = oldPacket(kPublicKey, bytes({4, 0, 0, 0, 1, 99}) + mpi(16, 5));
    const std::string oddCurve =
        oldPacket(kPublicKey, bytes({4, 0, 0, 0, 1, 22, 3, 1, 2, 3}) + bigEndian(8, 2) + "\x40");
    const std::string rsa =
        bytes({4, 0, 0, 0, 1, 1}) + mpi(128, 77) + bigEndian(17, 2) + bytes({1, 0, 1});
    const std::string ed25519 = bytes({4, 0, 0, 0, 1, 22, 9, 0x2B, 6, 1, 4, 1, 0xDA, 0x47, 15, 1});
    const std::string shortPoint =
        oldPacket(kPublicKey, ed25519 + bigEndian(255, 2) + "\x40" + std::string(31, '\x07'));
    const std::string nist = bytes({4, 0, 0, 0, 1, 19, 8, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 3, 1, 7});
    const std::string compressed =
        oldPacket(kPublicKey, nist + bigEndian(258, 2) + "\x02" + std::string(32, '\x07'));
    ASSERT_TRUE(keygrip(oldPacket(kPublicKey,
                                  ed25519 + bigEndian(263, 2) + "\x40" + std::string(32, '\x07'))
                            .substr(3))
                    .has_value());
    for (const std::string& block : {v3, unknown, oddCurve, shortPoint, compressed}) {
        const KeyBlockGrips grips = keyBlockGrips(block);
        EXPECT_FALSE(grips.complete);
        EXPECT_TRUE(grips.grips.empty());
    }
    EXPECT_FALSE(keygrip(rsa.substr(0, rsa.size() - 1)).has_value());
    const std::optional<Keygrip> whole = keygrip(rsa);
    ASSERT_TRUE(whole.has_value());
    // An RSA grip is the SHA-1 of the modulus as a positive integer: a zero
    // byte ahead of the top bit.
    const std::array<std::uint8_t, 20> digest = sha1(std::string(1, '\0') + rsa.substr(8, 128));
    EXPECT_EQ(*whole, digest);
}

}  // namespace
}  // namespace openpgp
