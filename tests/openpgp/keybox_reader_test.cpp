// GnuPG's keybox read as gpg lists it, and bytes that are not a sound
// keybox read no further than they are one.

#include "openpgp/keybox_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "openpgp/keybox_builder.h"
#include "openpgp/keybox_home.h"
#include "openpgp/packet_builder.h"
#include "util/upper_hex.h"

namespace openpgp {
namespace {

using namespace packet_builder;

// ---- keyboxes made by hand ----

using namespace keybox_builder;

// Gives one entry per key in the order read, with an empty string for a key that has no user id,
// so comparing the lists also checks how many keys came back.
std::vector<std::string> userIdsOf(const KeyringContents& ring) {
    std::vector<std::string> out;
    for (const KeyEntry& k : ring.keys) {
        out.push_back(k.userIds.empty() ? "" : k.userIds[0]);
    }
    return out;
}

// damagedAt counts bytes from the start of data; nullopt, also written {}, expects a reading that
// gets to the end.
struct KeyboxCase {
    const char* what;
    std::string data;
    std::vector<std::string> userIds;
    std::optional<std::size_t> damagedAt;
};

TEST(HandMadeKeyboxes, OnlyKeysOnTheKeyringAreListedAndDamageStopsTheReading) {
    const std::string h = header();
    const std::string a = keyBlob(kKeyA);
    std::string misplaced = keyBlob(kKeyB);
    // Bytes 8 to 11 of the blob hold the key block's offset, big-endian, so this sets the low
    // byte. The blob is 232 bytes long, which makes the offset 227, and a block of 164 bytes
    // cannot fit from there. The blob's own length stays right.
    misplaced[8 + 3] = static_cast<char>(misplaced.size() - 5);  // block runs past the blob
    // Damage to a blob as a whole is expected at the blob's first byte, damage among its packets
    // at the packet itself. With a 30-byte header and 232 bytes for A's blob, the misplaced block
    // is reported at 262, but the stray 0xff of the last case at 262 + 48 + 164 = 474.
    const std::vector<KeyboxCase> cases = {
        {"an empty file", "", {}, std::nullopt},
        {"a header alone", h, {}, std::nullopt},
        {"two keys", h + a + keyBlob(kKeyB), {"A <a@example.org>", "B <b@example.org>"}, {}},
        {"a deleted slot, its key still inside",
         h + blob(0, keyBlob(kKeyA).substr(6)) + keyBlob(kKeyB),
         {"B <b@example.org>"},
         {}},
        {"an ephemeral key", h + keyBlob(kKeyA, 2) + keyBlob(kKeyB), {"B <b@example.org>"}, {}},
        {"an X.509 certificate and a type not known",
         h + blob(3, "\x30\x82 cert") + blob(9, "") + a,
         {"A <a@example.org>"},
         {}},
        {"a keyring file, not a keybox", kKeyA, {}, 0},
        {"a header of another magic",
         blob(1, bytes({0, 2}) + "KBXg" + std::string(18, '\0')) + a,
         {},
         0},
        {"a key before the header", a + h, {}, 0},
        {"a second header", h + a + h, {"A <a@example.org>"}, h.size() + a.size()},
        {"a blob length under 6",
         h + a + bigEndian(5, 4) + "\x02\x01",
         {"A <a@example.org>"},
         h.size() + a.size()},
        {"a blob length past the end", h + a.substr(0, a.size() - 1), {}, h.size()},
        {"three bytes left over",
         h + a + std::string(3, '\0'),
         {"A <a@example.org>"},
         h.size() + a.size()},
        {"a key block past its blob",
         h + a + misplaced,
         {"A <a@example.org>"},
         h.size() + a.size()},
        {"an OpenPGP blob of another version", h + keyBlob(kKeyA, 0, 2), {}, h.size()},
        {"a key block that is no packet", h + keyBlob("\x01\x02\x03"), {}, h.size() + kBlockInBlob},
        {"damage inside the second key block",
         h + a + keyBlob(kKeyB + "\xff"),
         {"A <a@example.org>", "B <b@example.org>"},
         h.size() + a.size() + kBlockInBlob + kKeyB.size()},
    };
    for (const KeyboxCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyringContents ring = readKeybox(c.data);
        EXPECT_EQ(userIdsOf(ring), c.userIds);
        EXPECT_EQ(ring.damagedAt, c.damagedAt);
        EXPECT_FALSE(ring.fullAt.has_value());
        const KeyboxBlocks blocks = keyboxKeyBlocks(c.data);
        // Block offsets count from the start of the file, not of the blob, so cutting the file
        // there must give the same bytes back.
        for (const KeyboxKeyBlock& b : blocks.blocks) {
            EXPECT_EQ(c.data.substr(b.offset, b.data.size()), b.data);
        }
    }
}

TEST(HandMadeKeyboxes, FilterChoosesBlocksAndTheHeldBoundStopsAtAKey) {
    const std::string h = header();
    const std::string data = h + keyBlob(kKeyA) + keyBlob(kKeyB);
    // The filter is handed the bare key block without its blob, so it can be compared with kKeyB
    // directly. A block it turns down is passed over and is not damage.
    const KeyringContents onlyB =
        readKeybox(data, [](std::string_view block) { return block == kKeyB; });
    EXPECT_EQ(userIdsOf(onlyB), std::vector<std::string>{"B <b@example.org>"});
    EXPECT_FALSE(onlyB.damagedAt.has_value());

    // Room for one KeyEntry and 200 bytes more: the first key has to fit with its strings, and the
    // second must not.
    const std::size_t oneKey = readKeybox(h + keyBlob(kKeyA)).keys.size() * sizeof(KeyEntry) + 200;
    const KeyringContents full = readKeybox(data, {}, oneKey);
    EXPECT_EQ(userIdsOf(full), std::vector<std::string>{"A <a@example.org>"});
    // The stop is reported at the second key's block, 30 + 232 + 48 = 310, and not at the start of
    // its blob, 262.
    EXPECT_EQ(full.fullAt, h.size() + keyBlob(kKeyA).size() + kBlockInBlob);
}

// ---- the keybox gpg writes ----

class GpgKeybox : public ::testing::Test {
  protected:
    // The home's constructor runs gpg many times to make keys, so the suite builds it once. Tests
    // that share it must leave its keys as they are.
    static void SetUpTestSuite() { home = std::make_unique<keybox_home::KeyboxHome>(); }
    static void TearDownTestSuite() { home.reset(); }
    static std::unique_ptr<keybox_home::KeyboxHome> home;
};
std::unique_ptr<keybox_home::KeyboxHome> GpgKeybox::home;

TEST_F(GpgKeybox, ListsWhatGpgListsAndNotTheDeletedKey) {
    const std::string data = gpg_keyring::readFile(home->keybox());
    const std::vector<gpg_keyring::Listed> expected =
        gpg_keyring::listedByGpg(home->gpg("--with-colons --list-keys"));
    // Four keys from the base home and those of Dee, Nis and Bry; the deleted one is not among
    // them. The loop below indexes both lists, so their sizes are asserted first.
    ASSERT_EQ(expected.size(), 7u);
    const KeyringContents ring = readKeybox(data);
    EXPECT_FALSE(ring.damagedAt.has_value());
    ASSERT_EQ(ring.keys.size(), expected.size());
    const std::int64_t now = std::time(nullptr);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const KeyEntry& k = ring.keys[i];
        const gpg_keyring::Listed& e = expected[i];
        SCOPED_TRACE(e.keyId);
        EXPECT_EQ(keyIdHex(k.keyId), e.keyId);
        EXPECT_EQ(k.created, e.created);
        EXPECT_EQ(k.expires.value_or(0), e.expires);
        // gpg gives one validity letter per key, so a key both revoked and expired could not pass
        // this check and the next.
        EXPECT_EQ(k.revoked, e.validity == "r");
        EXPECT_EQ(k.expiredAt(now), e.validity == "e");
        EXPECT_EQ(k.userIds, e.userIds);
        std::vector<std::string> subKeyIds;
        for (std::uint64_t id : k.subkeyIds) {
            subKeyIds.push_back(keyIdHex(id));
        }
        EXPECT_EQ(subKeyIds, e.subKeyIds);
        EXPECT_NE(e.fingerprint, home->gone());
    }
    // The deleted key's blob, the fingerprint still in it, and gpgsm's
    // certificate are in the file; kbxutil shows the certificate.
    std::vector<unsigned> types;
    // Walks the blobs without the reader under test: a four-byte length, then the type. The
    // condition keeps those five bytes inside the data.
    for (std::size_t at = 0; at + 5 <= data.size();) {
        types.push_back(static_cast<unsigned char>(data[at + 4]));
        std::size_t length = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // Without the cast a byte of 0x80 or more could be sign-extended and spoil the length.
            length = (length << 8) | static_cast<unsigned char>(data[at + i]);
        }
        // The length counts its own four bytes, type and version, so 6 is the least. A zero would
        // keep the loop in place for ever.
        ASSERT_GE(length, 6u);
        at += length;
    }
    EXPECT_NE(std::find(types.begin(), types.end(), 0u), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), 3u), types.end());
    // The file holds the fingerprint as raw bytes and gone() is hex text, so the whole file is
    // turned into hex for the search. Finding it shows that the reader passed over a key that is
    // still there.
    EXPECT_NE(util::upperHex(data).find(home->gone()), std::string::npos);
    const std::string blobs = gpg_keyring::capture("kbxutil " + home->keybox() + " 2>/dev/null");
    EXPECT_NE(blobs.find("Type:   X.509"), std::string::npos) << blobs;
}

}  // namespace
}  // namespace openpgp
