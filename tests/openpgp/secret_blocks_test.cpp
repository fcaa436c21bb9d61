// Secret-key blocks without signatures completed from their public key: the
// public block's packets, each key packet replaced by its secret counterpart.

#include "openpgp/secret_blocks.h"

#include <gtest/gtest.h>

#include "openpgp/packet_builder.h"

namespace openpgp {
namespace {

using namespace packet_builder;

constexpr int kSecretSubkey = 7;

const std::string kPrimary = v4Ed25519Body(1577836800, 1);
const std::string kSubkey = v4Ed25519Body(1577836800, 2);
const std::string kOtherSubkey = v4Ed25519Body(1577836800, 3);
const std::string kUid = newPacket(kUserId, "Dave <dave@example.org>");
const std::string kSelfSig = newPacket(kSignature, v4Signature(0x13, "", ""));
const std::string kBinding = newPacket(kSignature, v4Signature(0x18, "", ""));
const std::string kOtherBinding = newPacket(kSignature, v4Signature(0x18, subpacket(2, "x"), ""));

// A secret key packet: the public key material, then its secret part.
std::string secretOf(int tag, const std::string& publicBody) {
    return newPacket(tag, publicBody + bytes({0}) + "secret part");
}

const std::string kBareSecret =
    secretOf(kSecretKey, kPrimary) + kUid + secretOf(kSecretSubkey, kSubkey);
const std::string kPublic = newPacket(kPublicKey, kPrimary) + kUid + kSelfSig +
                            newPacket(kPublicSubkey, kSubkey) + kBinding;
const std::string kWhole =
    secretOf(kSecretKey, kPrimary) + kUid + kSelfSig + secretOf(kSecretSubkey, kSubkey) + kBinding;

TEST(SecretBlocks, AreCompletedFromTheirPublicKey) {
    EXPECT_FALSE(holdsSignatures(kBareSecret));
    EXPECT_TRUE(holdsSignatures(kPublic));
    EXPECT_EQ(completedSecretBlock(kBareSecret, kPublic), kWhole);
    // A public subkey without its secret is left out, with its binding.
    std::string more = kPublic + newPacket(kPublicSubkey, kOtherSubkey) + kOtherBinding;
    EXPECT_EQ(completedSecretBlock(kBareSecret, more), kWhole);
    // Another key's public block completes nothing.
    std::string other = newPacket(kPublicKey, kOtherSubkey) + kUid + kSelfSig;
    EXPECT_FALSE(completedSecretBlock(kBareSecret, other).has_value());
    EXPECT_FALSE(completedSecretBlock(kBareSecret, "garbage").has_value());
}

TEST(SecretBlocks, KeyFilesHaveTheirBareSecretBlocksCompleted) {
    EXPECT_EQ(withSecretBlocksCompleted(kBareSecret + kPublic), kWhole + kPublic);
    EXPECT_EQ(withSecretBlocksCompleted(kPublic + kBareSecret), kPublic + kWhole);
    // Nothing to complete from, or nothing to complete: the same bytes.
    EXPECT_EQ(withSecretBlocksCompleted(kBareSecret), kBareSecret);
    EXPECT_EQ(withSecretBlocksCompleted(kWhole + kPublic), kWhole + kPublic);
    EXPECT_EQ(withSecretBlocksCompleted("not keys"), "not keys");
}

}  // namespace
}  // namespace openpgp
