// Listing keyrings: GnuPG's own keyrings checked against GnuPG's listing of
// them, PGP 2's version-3 keys built by hand, and hostile or damaged files.

#include "openpgp/keyring_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "openpgp/gpg_keyring.h"
#include "openpgp/packet_builder.h"
#include "util/upper_hex.h"

namespace openpgp {
namespace {

using namespace packet_builder;

using gpg_keyring::Listed;

class GnuPGKeyring : public ::testing::Test {
  protected:
    // One home serves the whole suite, so the tests only list and export from it.
    static void SetUpTestSuite() { home = std::make_unique<gpg_keyring::GnuPGHome>(); }
    static void TearDownTestSuite() { home.reset(); }
    static std::unique_ptr<gpg_keyring::GnuPGHome> home;
};
// Null until SetUpTestSuite has run, so it can be used only from inside this suite's tests.
std::unique_ptr<gpg_keyring::GnuPGHome> GnuPGKeyring::home;

TEST_F(GnuPGKeyring, ReadsWhatGnuPGLists) {
    // The public listing is the measure for the secret export too, so that export has to hold the
    // same keys in the same order.
    const std::vector<Listed> expected =
        gpg_keyring::listedByGpg(home->gpg("--with-colons --list-keys"));
    ASSERT_EQ(expected.size(), 4u);
    struct Form {
        const char* what;
        std::string exportArgs;
        bool secret;
    };
    // readKeyring is not told which form it gets: it has to find out by itself whether the data is
    // armoured and whether the keys are secret.
    const Form forms[] = {{"binary public", "--export", false},
                          {"armoured public", "--armor --export", false},
                          {"binary secret", "--export-secret-keys", true}};
    for (const Form& form : forms) {
        const KeyringContents ring = readKeyring(home->gpg(form.exportArgs));
        SCOPED_TRACE(form.what);
        EXPECT_FALSE(ring.damagedAt.has_value());
        ASSERT_EQ(ring.keys.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const KeyEntry& k = ring.keys[i];
            const Listed& e = expected[i];
            SCOPED_TRACE(e.keyId);
            EXPECT_EQ(keyIdHex(k.keyId), e.keyId);
            EXPECT_EQ(util::upperHex(k.fingerprint), e.fingerprint);
            EXPECT_EQ(k.version, 4);
            EXPECT_EQ(k.secret, form.secret);
            // The listing's fields are kept as text, so the numbers are turned into text for the
            // comparison.
            EXPECT_EQ(std::to_string(k.algorithm.id), e.algorithm);
            EXPECT_EQ(k.algorithm.curve, e.curve);
            // A key on a curve is checked by the curve's name alone. For the others both curve
            // names must be empty, and the size in bits is what counts.
            if (e.curve.empty()) {
                EXPECT_EQ(std::to_string(k.algorithm.bits), e.bits);
            }
            EXPECT_EQ(k.created, e.created);
            // A key without an expiry has no value here and 0 in the parsed listing.
            EXPECT_EQ(k.expires.value_or(0), e.expires);
            EXPECT_EQ(k.revoked, e.validity == "r");
            EXPECT_EQ(k.userIds, e.userIds);  // the primary one first
        }
    }
}

TEST_F(GnuPGKeyring, NamesAlgorithmsAndDatesAsListed) {
    const KeyringContents ring = readKeyring(home->gpg("--export"));
    ASSERT_EQ(ring.keys.size(), 4u);
    EXPECT_EQ(algorithmName(ring.keys[0].algorithm), "ed25519");
    // The second user id stands first because the reader puts the primary one at the front,
    // whatever the order of the packets.
    EXPECT_EQ(ring.keys[0].userIds, (std::vector<std::string>{"Alice Second <alice2@example.org>",
                                                              "Alice Ed <alice@example.org>"}));
    EXPECT_EQ(algorithmName(ring.keys[1].algorithm), "RSA 1024");
    // The second of expiry already counts as expired, and the one before it does not; the two
    // checks hold both sides of that edge.
    EXPECT_TRUE(ring.keys[2].expiredAt(1577923200));  // 2020-01-02, a day after its making
    EXPECT_FALSE(ring.keys[2].expiredAt(1577923199));
    EXPECT_FALSE(ring.keys[0].expiredAt(4102444800));  // never expires
    EXPECT_TRUE(ring.keys[3].revoked);
}

// Tries each prefix of the export, from nothing to the whole. One more byte may add a key but must
// never lose one that a shorter copy gave.
TEST_F(GnuPGKeyring, EveryCutShortCopyIsReadUpToTheCut) {
    const std::string data = home->gpg("--export");
    const std::size_t whole = readKeyring(data).keys.size();
    std::size_t previous = 0;
    for (std::size_t n = 0; n <= data.size(); ++n) {
        const KeyringContents ring = readKeyring(std::string_view(data).substr(0, n));
        ASSERT_GE(ring.keys.size(), previous) << n;
        ASSERT_LE(ring.keys.size(), whole) << n;
        // A cut between two packets need not show as damage. Where damage is reported, it must lie
        // inside the bytes given, so the empty prefix may report none.
        if (ring.damagedAt) {
            ASSERT_LT(*ring.damagedAt, n) << n;
        }
        previous = ring.keys.size();
    }
    // The last round reads the full export. This also makes sure that the loop got that far.
    EXPECT_EQ(previous, whole);
}

// ---- PGP 2's keys, by hand ----

constexpr std::uint32_t k1995 = 788918400;  // 1995-01-01

// A key with no expiry and one user id, and no signature to bind them: the reader lists the user
// id all the same.
std::string v3Key(std::uint64_t id, const std::string& userId) {
    return oldPacket(kPublicKey, v3KeyBody(id, k1995, 0)) + oldPacket(kUserId, userId);
}

TEST(Version3Keys, KeyIdIsTheModulusLowBits) {
    struct Case {
        const char* what;
        std::string ring;
        std::uint64_t keyId;
        bool secret;
        std::optional<std::int64_t> expires;
        int bits;
    };
    // The key id is written into the last eight bytes of the modulus, and 128 or 64 modulus bytes
    // give 1024 or 512 bits. The cases also vary the header: old format with lengths of one, two
    // and four bytes, and new format. The bytes after the public numbers of the secret key must
    // not disturb the reading. Zero valid days means no expiry, and ten days give k1995 + 864000
    // seconds.
    const Case cases[] = {
        {"public, old header",
         oldPacket(kPublicKey, v3KeyBody(0x1122334455667788, k1995, 0)) +
             oldPacket(kUserId, "Phil <phil@example.org>", 1),
         0x1122334455667788, false, std::nullopt, 1024},
        {"secret, four-byte length",
         oldPacket(kSecretKey, v3KeyBody(0xA1B2C3D4E5F60718, k1995, 0, 64) + "secret part", 4) +
             oldPacket(kUserId, "Phil <phil@example.org>", 1),
         0xA1B2C3D4E5F60718, true, std::nullopt, 512},
        {"valid for ten days, new header",
         newPacket(kPublicKey, v3KeyBody(0xFEDCBA9876543210, k1995, 10)) +
             newPacket(kUserId, "Phil <phil@example.org>"),
         0xFEDCBA9876543210, false, k1995 + 10 * 86400, 1024},
    };
    for (const Case& c : cases) {
        const KeyringContents ring = readKeyring(c.ring);
        ASSERT_EQ(ring.keys.size(), 1u) << c.what;
        const KeyEntry& k = ring.keys[0];
        EXPECT_EQ(k.keyId, c.keyId) << c.what;
        EXPECT_EQ(k.version, 3) << c.what;
        EXPECT_EQ(k.secret, c.secret) << c.what;
        EXPECT_EQ(k.created, k1995) << c.what;
        EXPECT_EQ(k.expires, c.expires) << c.what;
        EXPECT_EQ(algorithmName(k.algorithm), "RSA " + std::to_string(c.bits)) << c.what;
        EXPECT_EQ(k.userIds, std::vector<std::string>{"Phil <phil@example.org>"}) << c.what;
        EXPECT_FALSE(ring.damagedAt) << c.what;
    }
}

TEST(Version3Keys, RevocationCertificateMarksTheKey) {
    // A version-3 signature has no subpackets. After the version come the length of the hashed
    // part (5: the type and four bytes of time), type 0x20 for a key revocation, the time, the
    // issuer's key id and two algorithm bytes. The issuer is the key itself.
    const std::string revocation =
        bytes({3, 5, 0x20}) + bigEndian(k1995, 4) + bigEndian(0x1122334455667788, 8) + "\x01\x01";
    // The revocation stands straight after the key and before the user id, where it applies to the
    // key. Its signature number is the single byte 0xff, so the mark rests on the type and issuer,
    // not on a verified signature.
    const std::string ring =
        oldPacket(kPublicKey, v3KeyBody(0x1122334455667788, k1995, 0)) +
        oldPacket(kSignature, revocation + bytes({0, 0}) + bigEndian(8, 2) + bytes({0xff})) +
        oldPacket(kUserId, "Phil", 1);
    const KeyringContents read = readKeyring(ring);
    ASSERT_EQ(read.keys.size(), 1u);
    EXPECT_TRUE(read.keys[0].revoked);
}

// ---- hostile and damaged keyrings ----

TEST(HostileKeyrings, UserIdsKeepTheirBytesForTheListToShowSafely) {
    // Terminal escapes, line breaks, invalid UTF-8 and a zero byte. The last string needs its
    // length of 17 given, or it would end at the zero byte.
    const std::vector<std::string> ids = {"Evil \x1b]0;owned\x07 <e@x>", "Two\nlines\r",
                                          std::string("bad \xff\xfe utf8 \0 nul", 17)};
    std::string ring;
    for (const std::string& id : ids) {
        ring += v3Key(0x42, id);
    }
    const KeyringContents read = readKeyring(ring);
    ASSERT_EQ(read.keys.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The reader must neither escape nor shorten a user id; making it fit for display is left
        // to whoever shows it.
        EXPECT_EQ(read.keys[i].userIds.at(0), ids[i]);
        EXPECT_EQ(read.keys[i].keyId, 0x42u);  // colliding key ids: each key listed
    }
}

// Beyond a hundred user ids a key, or one too long for GnuPG, only a count
// is kept; a primary user id among those left out does not count.
TEST(HostileKeyrings, UserIdsBeyondWhatIsHeldAreCounted) {
    const std::string body = v4Ed25519Body(k1995, 1);
    // A version-4 key id comes from a hash of the key packet, so it cannot be chosen as in version
    // 3. A first reading of the bare key supplies it for the issuer subpacket.
    const std::uint64_t id = readKeyring(newPacket(kPublicKey, body)).keys.at(0).keyId;
    // A self-signature (0x13) with a creation time (subpacket 2), the primary user id mark (25)
    // and the key as issuer (16). It applies to the user id packet before it, so the same bytes
    // serve twice below.
    const std::string primarySig = newPacket(
        kSignature, v4Signature(0x13, subpacket(2, bigEndian(k1995 + 9, 4)) + subpacket(25, "\x01"),
                                subpacket(16, bigEndian(id, 8))));
    std::string ring = newPacket(kPublicKey, body);
    // One byte over the limit, and marked as primary. It must be counted as left out and must not
    // take the front place.
    ring += newPacket(kUserId, std::string(kMaxUserIdBytes + 1, 'x')) + primarySig;
    for (std::size_t i = 0; i < 2 * kMaxUserIdsPerKey; ++i) {
        ring += newPacket(kUserId, "user " + std::to_string(i));
    }
    // This second mark falls on the last of the 200 numbered user ids, which is past what is held,
    // so "user 0" has to stay in front. The key after it shows that the limit and the count start
    // afresh with each key.
    ring += primarySig + v3Key(9, "next key");
    const KeyringContents read = readKeyring(ring);
    ASSERT_EQ(read.keys.size(), 2u);
    const KeyEntry& k = read.keys[0];
    ASSERT_EQ(k.userIds.size(), kMaxUserIdsPerKey);
    EXPECT_EQ(k.userIds.front(), "user 0");
    EXPECT_EQ(k.userIds.back(), "user " + std::to_string(kMaxUserIdsPerKey - 1));
    // Of the 200 numbered user ids 100 are left out, and the overlong one makes 101.
    EXPECT_EQ(k.userIdsLeftOut, kMaxUserIdsPerKey + 1);
    EXPECT_EQ(read.keys[1].userIds, std::vector<std::string>{"next key"});
    EXPECT_FALSE(read.damagedAt);
    EXPECT_FALSE(read.fullAt);
}

// Empty user ids (two bytes each) by the hundred thousand: read to the end,
// a hundred of them held. (bench/key_list_bench.cpp opens 50 MB of them.)
TEST(HostileKeyrings, FloodOfEmptyUserIdsIsHeldAsAHundred) {
    const std::string empty = oldPacket(kUserId, "", 1);
    std::string ring = oldPacket(kPublicKey, v3KeyBody(7, k1995, 0));
    const std::size_t count = 100000;
    // Two bytes for each user id, 200,000 in all, taken at once so that the string need not grow
    // step by step.
    ring.reserve(ring.size() + count * empty.size());
    for (std::size_t i = 0; i < count; ++i) {
        ring += empty;
    }
    const KeyringContents read = readKeyring(ring);
    ASSERT_EQ(read.keys.size(), 1u);
    EXPECT_EQ(read.keys[0].userIds.size(), kMaxUserIdsPerKey);
    // 100,000 less the 100 held leaves 99,900 counted.
    EXPECT_EQ(read.keys[0].userIdsLeftOut, count - kMaxUserIdsPerKey);
    EXPECT_FALSE(read.damagedAt);
}

// Ever more tiny keys: reading stops where what is held would pass the cap,
// at a key's start, and says so; the keys before it are whole.
TEST(HostileKeyrings, FloodOfKeysStopsWhereTheListingIsFull) {
    // Nine bytes is the smallest modulus mpi() can build: the top byte and the eight of the key
    // id. The key packet is then 25 bytes and the user id 3, so 28 bytes of file make the reader
    // hold a whole KeyEntry.
    const std::string one =
        oldPacket(kPublicKey, v3KeyBody(1, k1995, 0, 9)) + oldPacket(kUserId, "k", 1);
    std::string ring;
    for (int i = 0; i < 1000; ++i) {
        ring += one;
    }
    constexpr std::size_t kRoom = 64 * 1024;
    const KeyringContents read = readKeyring(ring, kRoom);
    ASSERT_TRUE(read.fullAt.has_value());
    EXPECT_FALSE(read.damagedAt);
    // Two loose bounds, so that the test does not depend on the exact reckoning: a key must be
    // charged more than its bare KeyEntry, for what it holds besides, but on average less than two
    // of them.
    EXPECT_GT(read.keys.size(), kRoom / (2 * sizeof(KeyEntry)));
    EXPECT_LT(read.keys.size(), kRoom / sizeof(KeyEntry));
    // All keys here are the same length, so a stop at a key's start is the number of keys read
    // times 28.
    EXPECT_EQ(*read.fullAt, read.keys.size() * one.size());
    EXPECT_EQ(read.keys.back().userIds, std::vector<std::string>{"k"});
    EXPECT_FALSE(readKeyring(ring).fullAt);  // far below the cap
}

TEST(HostileKeyrings, DamageStopsTheListingWhereItIs) {
    const std::string good = v3Key(1, "One") + v3Key(2, "Two");
    const std::string key = oldPacket(kPublicKey, v3KeyBody(3, k1995, 0));
    struct Case {
        const char* what;
        std::string tail;
    };
    // Each tail is wrong from its first packet, so the offset expected is that packet's header and
    // not the byte inside it where the reading failed. The short key packet keeps 12 of 141 body
    // bytes and ends inside the modulus. The oversized MPI claims 65535 bits, or 8192 bytes, with
    // none there. In the last case the lengths add up (512 + 88), but a user id in partial lengths
    // is refused all the same.
    const Case cases[] = {
        {"length past the end", bytes({0x99, 0xff, 0xf0}) + "short"},
        {"five-byte length past the end", bytes({0xc6, 0xff, 0x7f, 0xff, 0xff, 0xff, 4})},
        {"header cut short", bytes({0xc6, 0xe0})},
        {"not a packet", "plain text"},
        {"key packet too short", oldPacket(kPublicKey, key.substr(3, 12))},
        {"MPI longer than the packet",
         oldPacket(kPublicKey, bytes({3, 0, 0, 0, 0, 0, 0, 1, 0xff, 0xff}))},
        {"unknown key version", oldPacket(kPublicKey, bytes({9, 1, 2, 3, 4}))},
        {"partial chunk past the end", bytes({0xcd, 0xe5}) + "abc"},
        {"user id in partial lengths", partialPacket(kUserId, std::string(600, 'u'), {9})},
    };
    for (const Case& c : cases) {
        const KeyringContents read = readKeyring(good + c.tail);
        // The keys before the damage stay listed, and the broken packet adds none.
        ASSERT_EQ(read.keys.size(), 2u) << c.what;
        EXPECT_EQ(read.damagedAt, good.size()) << c.what;
    }
}

// An empty input is a keyring without keys and not damage; the start of an armour header or of
// some other file is damage. The last string holds zero bytes, so its length is given.
TEST(HostileKeyrings, NothingReadableGivesNoKeys) {
    for (const std::string& data : {std::string(), std::string("-----BEGIN PGP PUBLIC KEY"),
                                    std::string("\x00\x00\x00\x20KBXf", 8)}) {
        const KeyringContents read = readKeyring(data);
        EXPECT_TRUE(read.keys.empty());
        EXPECT_EQ(read.damagedAt.has_value(), !data.empty());
    }
}

TEST(PacketLengths, PartialDataIsReadPastAndIndeterminateRunsToTheEnd) {
    // Data in partial lengths (a 512-byte chunk, a 2-byte one, a last 6), which
    // no keyring holds but which is well formed: the reading goes on after it.
    const std::string partial = partialPacket(kLiteral, std::string(520, 'd'), {9, 1});
    // Length type 3 of the old format carries no length bytes: the body goes on to the end of the
    // data, so such a packet can only come last.
    const std::string indeterminate = bytes({0x80 | (kUserId << 2) | 3}) + "Last one";
    const KeyringContents read = readKeyring(oldPacket(kPublicKey, v3KeyBody(5, k1995, 0)) +
                                             newPacket(kUserId, "Phil!") + partial + indeterminate);
    ASSERT_EQ(read.keys.size(), 1u);
    // Both user ids belong to the one key, so the literal packet between them does not end it.
    EXPECT_EQ(read.keys[0].userIds, (std::vector<std::string>{"Phil!", "Last one"}));
    EXPECT_FALSE(read.damagedAt);
}

TEST(Version4Keys, SelfSignatureGivesExpiryAndPrimaryUserId) {
    const std::string body = v4Ed25519Body(k1995, 1);
    const std::uint64_t id = readKeyring(newPacket(kPublicKey, body)).keys.at(0).keyId;
    const std::string issuer = subpacket(16, bigEndian(id, 8));
    const auto selfSig = [&](std::uint32_t at, const std::string& extra) {
        return newPacket(kSignature,
                         v4Signature(0x13, subpacket(2, bigEndian(at, 4)) + extra, issuer));
    };
    // A certification by another key id that claims the primary mark and an expiry of 5 seconds.
    // If its issuer were not compared with the key, it could change the order or the expiry.
    const std::string other = newPacket(
        kSignature, v4Signature(0x10, subpacket(25, "\x01") + subpacket(9, bigEndian(5, 4)),
                                subpacket(16, bigEndian(id + 1, 8))));
    // The first user id is signed with an expiry of 100 seconds, the second one second later with
    // 200 and the primary mark, so the newer signature has to win on both counts.
    const std::string ring =
        newPacket(kPublicKey, body) + newPacket(kUserId, "first") +
        selfSig(k1995, subpacket(9, bigEndian(100, 4))) + other + newPacket(kUserId, "second") +
        selfSig(k1995 + 1, subpacket(25, "\x01") + subpacket(9, bigEndian(200, 4)));
    const KeyringContents read = readKeyring(ring);
    ASSERT_EQ(read.keys.size(), 1u);
    EXPECT_EQ(read.keys[0].userIds, (std::vector<std::string>{"second", "first"}));
    // The expiry subpacket counts from the making of the key, not of the signature, so the sum is
    // k1995 + 200 and not k1995 + 201.
    EXPECT_EQ(read.keys[0].expires, k1995 + 200);  // the newest self-signature; others' ignored
}

// Only a revocation that names the key itself as its issuer revokes it in
// the listing; one that names no issuer, another key or two different ones
// is noted as not checked.
TEST(Revocations, CountOnlyWhenTheKeyIssuedThem) {
    const std::string body = v4Ed25519Body(k1995, 3);
    // Read once without a revocation, to learn the key id and fingerprint that the issuer
    // subpackets have to name.
    const KeyEntry plain = readKeyring(newPacket(kPublicKey, body)).keys.at(0);
    const std::string ownId = subpacket(16, bigEndian(plain.keyId, 8));
    const std::string otherId = subpacket(16, bigEndian(plain.keyId ^ 1, 8));
    // An issuer fingerprint subpacket (33) starts with the key's version, 4, ahead of the
    // fingerprint itself.
    const std::string ownFpr = subpacket(33, "\x04" + plain.fingerprint);
    std::string otherFingerprint = plain.fingerprint;
    // A version-4 key id is the last 8 of the 20 fingerprint bytes, so a change in the first byte
    // gives another fingerprint with the same key id. Comparing key ids alone would take it for
    // this key.
    otherFingerprint[0] = static_cast<char>(otherFingerprint[0] ^ 1);  // the same key id
    const std::string otherFpr = subpacket(33, "\x04" + otherFingerprint);
    const std::string created = subpacket(2, bigEndian(k1995 + 5, 4));
    struct Case {
        const char* what;
        std::string hashed, unhashed;
        bool revoked, unchecked;
    };
    // In each case just one of the two flags is expected, so a revocation that does not count is
    // still noted. The issuer's key id counts even from the unhashed part. When two issuers are
    // named, both must be this key.
    const Case cases[] = {
        {"issuer key id", created, ownId, true, false},
        {"issuer fingerprint", created + ownFpr, "", true, false},
        {"both, agreeing", created + ownFpr, ownId, true, false},
        {"no issuer", created, "", false, true},
        {"another key", created, otherId, false, true},
        {"another key's fingerprint with this key id", created + otherFpr, "", false, true},
        {"two issuers that disagree", created + ownFpr, otherId, false, true},
    };
    for (const Case& c : cases) {
        const std::string ring = newPacket(kPublicKey, body) +
                                 newPacket(kSignature, v4Signature(0x20, c.hashed, c.unhashed)) +
                                 newPacket(kUserId, "Rev <rev@example.org>");
        const KeyringContents read = readKeyring(ring);
        ASSERT_EQ(read.keys.size(), 1u) << c.what;
        EXPECT_EQ(read.keys[0].revoked, c.revoked) << c.what;
        EXPECT_EQ(read.keys[0].revocationUnchecked, c.unchecked) << c.what;
    }
}

}  // namespace
}  // namespace openpgp
