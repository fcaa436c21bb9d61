// Splitting keyring files by their packet headers, in both header formats,
// and surviving data that is cut short or is not OpenPGP at all.

#include "openpgp/packets.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace openpgp {
namespace {

// All of these are below 16, so they fit the four tag bits of the old format as well as the six of
// the new one.
constexpr int kSecretKey = 5, kPublicKey = 6, kUserId = 13, kSignature = 2, kSubKey = 14;

// Taking unsigned values lets octets above 0x7f stand in a braced list without a narrowing error.
// Zero octets are kept, which a string made from a plain literal would lose.
std::string bytes(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) {
        s += static_cast<char>(v);
    }
    return s;
}

// An old-format packet; `lengthBytes` 1, 2 or 4.
std::string oldPacket(int tag, const std::string& body, int lengthBytes) {
    // The length type in the header's low two bits: 0, 1 and 2 stand for one, two and four bytes.
    unsigned type = lengthBytes == 1 ? 0 : (lengthBytes == 2 ? 1 : 2);
    // Bit 7 marks a packet and the tag sits in bits 2 to 5: a secret key (5) with a four-byte
    // length gives 0x80 | 0x14 | 2 = 0x96.
    std::string p = bytes({0x80u | (static_cast<unsigned>(tag) << 2) | type});
    // Highest byte first, so 300 in two bytes is 0x01 0x2c. The body's size must fit in
    // `lengthBytes`, as higher bits are dropped.
    for (int i = lengthBytes - 1; i >= 0; --i) {
        p += static_cast<char>((body.size() >> (8 * i)) & 0xff);
    }
    return p + body;
}

// A new-format packet with the shortest length form, or the five-byte one.
std::string newPacket(int tag, const std::string& body, bool fiveBytes = false) {
    std::string p = bytes({0xc0u | static_cast<unsigned>(tag)});
    size_t n = body.size();
    if (fiveBytes) {
        // The octet 255 announces a four-byte length, highest byte first; it is valid for short
        // bodies too.
        p += bytes({255, static_cast<unsigned>(n >> 24) & 0xff,
                    static_cast<unsigned>(n >> 16) & 0xff, static_cast<unsigned>(n >> 8) & 0xff,
                    static_cast<unsigned>(n) & 0xff});
    } else if (n < 192) {
        p += static_cast<char>(n);
    } else {
        // The first octet holds the high part plus 192, the second the low byte: for 300, n - 192
        // is 108, giving 0xc0 0x6c. This form ends at 8383; from 8384 on the first octet would be
        // 224, which begins the partial lengths, so such bodies need `fiveBytes`.
        p += bytes(
            {static_cast<unsigned>(((n - 192) >> 8) + 192), static_cast<unsigned>(n - 192) & 0xff});
    }
    return p + body;
}

// A key packet body of the given version (the rest is filler: only the
// version byte is read).
std::string keyBody(int version, size_t size = 20) {
    // `size` counts the version byte too and must be at least 1, since size - 1 is unsigned.
    return static_cast<char>(version) + std::string(size - 1, '\x11');
}

// A keyring and the blocks it must split into. An empty `blocks` expects an answer with no keys in
// it, which differs from a refusal.
struct Ring {
    const char* what;
    std::string data;
    std::vector<KeyBlock> blocks;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of the struct's bytes.
inline void PrintTo(const Ring& c, std::ostream* out) {
    *out << c.what;
}

class KeyringSplit : public ::testing::TestWithParam<Ring> {};

// The count is asserted before the loop, because the loop indexes the result by the expected
// blocks.
TEST_P(KeyringSplit, FindsEachKeyBlock) {
    const Ring& r = GetParam();
    auto blocks = splitKeyBlocks(r.data);
    ASSERT_TRUE(blocks.has_value()) << r.what;
    ASSERT_EQ(blocks->size(), r.blocks.size()) << r.what;
    for (size_t i = 0; i < r.blocks.size(); ++i) {
        EXPECT_EQ((*blocks)[i].offset, r.blocks[i].offset) << r.what << " block " << i;
        EXPECT_EQ((*blocks)[i].length, r.blocks[i].length) << r.what << " block " << i;
        EXPECT_EQ((*blocks)[i].version, r.blocks[i].version) << r.what << " block " << i;
        EXPECT_EQ((*blocks)[i].secret, r.blocks[i].secret) << r.what << " block " << i;
    }
}

const std::string kV3Key = oldPacket(kPublicKey, keyBody(3), 2) + oldPacket(kUserId, "Old", 1);
// One block in spite of its five packets: a subkey belongs to the key before it and starts no
// block. The sizes are 303 + 5 + 72 + 22 + 9 = 411 bytes, with one-, two- and five-byte lengths
// among them.
const std::string kV4Key = newPacket(kPublicKey, keyBody(4, 300)) + newPacket(kUserId, "New") +
                           newPacket(kSignature, std::string(70, 's')) +
                           newPacket(kSubKey, keyBody(4)) + newPacket(kSignature, "sig", true);
const std::string kSecret = oldPacket(kSecretKey, keyBody(4, 300), 4) + oldPacket(kUserId, "S", 1);

// Offsets count from the start of the data and a length covers all of a key's packets. In the row
// of three, the blocks are 411, 28 and 308 bytes long and so begin at 0, 411 and 439.
INSTANTIATE_TEST_SUITE_P(
    Formats, KeyringSplit,
    ::testing::Values(
        Ring{"empty", "", {}},
        Ring{"version 3, old format", kV3Key, {{0, kV3Key.size(), 3, false}}},
        Ring{"version 4, new format, all length forms", kV4Key, {{0, kV4Key.size(), 4, false}}},
        Ring{"secret key, four-byte old length", kSecret, {{0, kSecret.size(), 4, true}}},
        Ring{"three keys in a row",
             kV4Key + kV3Key + kSecret,
             {{0, kV4Key.size(), 4, false},
              {kV4Key.size(), kV3Key.size(), 3, false},
              {kV4Key.size() + kV3Key.size(), kSecret.size(), 4, true}}}));

TEST(KeyringSplitRefuses, WhatIsNoKeyring) {
    // The partial case holds both bytes that 0xe1 promises, so it is the length form that is
    // refused, not a lack of data. An empty key packet has no version byte to read. Losing the
    // final byte of the last signature refuses the whole ring, though the packets before it are
    // complete.
    const std::pair<const char*, std::string> cases[] = {
        {"text", "garbage, not a keyring"},
        {"starts with a user id", oldPacket(kUserId, "x", 1) + kV4Key},
        {"partial length", bytes({0xc0u | kPublicKey, 0xe1}) + keyBody(4, 2)},
        {"indeterminate old length", bytes({0x80u | (kPublicKey << 2) | 3}) + keyBody(4)},
        {"empty key packet", oldPacket(kPublicKey, "", 1)},
        {"length past the end", kV4Key.substr(0, kV4Key.size() - 1)},
        {"five-byte length cut", bytes({0xc0u | kPublicKey, 255, 0})},
    };
    for (const auto& [what, data] : cases) {
        EXPECT_FALSE(splitKeyBlocks(data).has_value()) << what;
    }
}

// Every prefix of a keyring, and seeded random bytes: an answer within the
// data or none, never a read past the end (the sanitizers watch).
TEST(KeyringSplitRefuses, CutShortOrRandomDataSafely) {
    std::string ring = kV4Key + kV3Key + kSecret;
    // The bound is inclusive, so the whole ring is tried as well as the empty prefix.
    for (size_t n = 0; n <= ring.size(); ++n) {
        auto blocks = splitKeyBlocks(std::string_view(ring).substr(0, n));
        // A prefix that ends between packets can still be a keyring, so both answers are accepted;
        // a refusal becomes an empty list and skips the loop.
        for (const auto& b : blocks.value_or(std::vector<KeyBlock>{})) {
            EXPECT_LE(b.offset + b.length, n);
        }
        // The tag is in the first octet (0xc6 here), so a single byte is enough to name it; only
        // the empty prefix may give -1.
        EXPECT_GE(firstPacketTag(ring.substr(0, n)), n == 0 ? -1 : kPublicKey);
    }
    // With a fixed seed this generator yields the same inputs on every run, so a failure can be
    // repeated.
    std::mt19937 random(20261223);
    for (int round = 0; round < 2000; ++round) {
        std::string data(random() % 64, '\0');
        for (char& ch : data) {
            ch = static_cast<char>(random());
        }
        auto blocks = splitKeyBlocks(data);
        for (const auto& b : blocks.value_or(std::vector<KeyBlock>{})) {
            EXPECT_LE(b.offset + b.length, data.size());
        }
        int tag = firstPacketTag(data);
        // -1 stands for no packet, and 63 is the highest tag that six bits can hold.
        EXPECT_TRUE(tag >= -1 && tag < 64);
    }
}

TEST(FirstPacketTag, ReadsBothFormatsAndMessagesWithPartialLengths) {
    // The header alone decides here: 0xe4 promises 16 bytes and only 12 follow, yet the tag is
    // given. Partial and indeterminate lengths, which splitKeyBlocks refuses, are accepted too.
    const std::pair<std::string, int> cases[] = {
        {oldPacket(1, "session key", 1), 1},
        {newPacket(3, "sym"), 3},
        {bytes({0xc0u | 18, 0xe4}) + "partial body", 18},
        {bytes({0x80u | (8 << 2) | 3}) + "compressed", 8},
        {"not a packet", -1},
        {"", -1},
    };
    for (const auto& [data, tag] : cases) {
        EXPECT_EQ(firstPacketTag(data), tag);
    }
}

TEST(Armour, RoundTripsAndIsFoundInText) {
    std::string binary = kV4Key + kSecret;
    std::string armoured = armour(binary, "PUBLIC KEY BLOCK");
    EXPECT_TRUE(looksArmoured(armoured));
    EXPECT_EQ(dearmour("Some mail text\n\n" + armoured + "more text\n"), binary);
    EXPECT_FALSE(dearmour("no armour here").has_value());
    EXPECT_FALSE(looksArmoured(binary));
}

// What a message is, from its leading packets: PGP 2's signature before the
// data, marker packets skipped, streams with partial lengths read by header.
TEST(MessageShapeTest, LeadingPacketsTellTheKindOfMessage) {
    const std::string sig = oldPacket(kSignature, std::string(90, 's'), 1);
    const std::string literal = oldPacket(11, "b\x05m.txthello", 1);
    // 0xa8 is the old format with tag 10 and a one-byte length, here 3.
    const std::string marker = bytes({0xa8, 0x03, 'P', 'G', 'P'});
    const std::string partialLiteral = bytes({0xc0u | 11u, 0xe1}) + "ab";  // 2 bytes, more to come
    struct Case {
        const char* what;
        std::string data;
        MessageShape shape;
    };
    // The order of the tags decides: signatures followed by data are Signed, signatures alone
    // Detached, and a signature before a user id is Unknown. A literal packet without a signature
    // counts as Signed too. The cut signature keeps its header, so its tag is still seen.
    const Case cases[] = {
        {"pgp 2 order", sig + literal, MessageShape::Signed},
        {"pgp 2 order, two signatures", sig + sig + literal, MessageShape::Signed},
        {"pgp 2 order, compressed data", sig + oldPacket(8, "\x01zz", 1), MessageShape::Signed},
        {"detached", sig, MessageShape::Detached},
        {"two detached", sig + sig, MessageShape::Detached},
        {"marker, then encrypted", marker + oldPacket(1, "k", 1), MessageShape::Encrypted},
        {"marker, then one-pass", marker + oldPacket(4, "o", 1) + literal, MessageShape::Signed},
        {"marker alone", marker, MessageShape::Unknown},
        {"symmetric", oldPacket(3, "k", 1), MessageShape::Encrypted},
        {"partial literal", partialLiteral, MessageShape::Signed},
        {"key", oldPacket(kPublicKey, "\x04k", 1), MessageShape::Keys},
        {"signature, then user id", sig + oldPacket(kUserId, "u", 1), MessageShape::Unknown},
        {"text", "hello world", MessageShape::Unknown},
        {"cut signature", sig.substr(0, 20), MessageShape::Detached},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shapeOf(leadingPacketTags(c.data, 8)), c.shape) << c.what;
    }
    // The marker's tag 10 is left out of the list. The second argument caps how many tags are
    // returned, as the next check shows: three signatures, two tags.
    EXPECT_EQ(leadingPacketTags(marker + sig + literal, 8), (std::vector<int>{2, 11}));
    EXPECT_EQ(leadingPacketTags(sig + sig + sig, 2).size(), 2u);

    std::string armoured = armour(marker + sig + literal, "MESSAGE");
    EXPECT_EQ(shapeOf(leadingPacketTags(dearmouredStart("text before\n" + armoured, 4096), 8)),
              MessageShape::Signed);
    // The binary is 5 + 92 + 14 = 111 bytes, well below the limit of 4096, so all of it comes
    // back. Without armour the answer is an empty string, where dearmour gives no value.
    EXPECT_EQ(dearmouredStart(armoured, 4096), marker + sig + literal);
    EXPECT_EQ(dearmouredStart("no armour", 4096), "");
}

TEST(Version3KeyIdsTest, LowBitsOfEachVersion3RsaModulus) {
    // 1 + 55 + 8 = 64 octets, matching the bit count 0x0200 = 512 in the key body below. The last
    // eight are the expected key id, written in upper-case hex.
    std::string modulus = bytes({0xc1}) + std::string(55, 'x') + "\x01\x02\x03\x04\xa5\xb6\xc7\xd8";
    // The body is the version, four bytes of creation time, two of validity, the algorithm (1,
    // RSA), then the modulus and the 17-bit exponent 65537, each led by its bit count.
    std::string v3 = oldPacket(
        kPublicKey,
        bytes({3, 0x2b, 0, 0, 0, 0, 0, 1, 0x02, 0x00}) + modulus + bytes({0, 0x11, 1, 0, 1}), 2);
    // A version 4 key id comes from the fingerprint instead of the modulus, so this key must add
    // nothing to the list.
    std::string v4 = oldPacket(kPublicKey, bytes({4, 0, 0, 0, 0, 22}), 1);
    std::string uid = oldPacket(kUserId, "u", 1);
    EXPECT_EQ(version3KeyIds(v4 + uid + v3 + uid), std::vector<std::string>{"01020304A5B6C7D8"});
    EXPECT_TRUE(version3KeyIds(v3.substr(0, 20)).empty());  // cut short
    EXPECT_TRUE(version3KeyIds("").empty());
}

// Armour headers end in a blank line: nothing but spaces, tabs and a
// carriage return. Any other line there is damage; a cut-off start is not.
TEST(Armour, HeadersEndInABlankLine) {
    const std::string body = "xA0ABCD\n=abcd\n-----END PGP MESSAGE-----\n";
    const std::string begin = "-----BEGIN PGP MESSAGE-----\n";
    struct Case {
        const char* what;
        std::string text;
        bool well;
    };
    // Form feed and vertical tab count as white space for isspace, yet they do not make a line
    // blank here. A header may have an empty value ("Comment:"), but a value needs a space after
    // the colon. Every armour in the text is checked, and one counts only when its dashes start
    // the line.
    const Case cases[] = {
        {"empty line", begin + "\n" + body, true},
        {"headers, then blanks", begin + "Version: 2.6.3i\nComment:\n \t\r\n" + body, true},
        {"carriage returns", "-----BEGIN PGP MESSAGE-----\r\nHash: SHA1\r\n\r\n" + body, true},
        {"form feed", begin + "\f\n" + body, false},
        {"no-break space", begin + "Version: 1\n\xc2\xa0\n" + body, false},
        {"base64 straight after the header line", begin + body, false},
        {"a header without its colon's space", begin + "Version:x\n\n" + body, false},
        {"the second armour damaged",
         begin + "\n" + body + "-----BEGIN PGP SIGNATURE-----\n\v\n" + body, false},
        {"cut off in the headers", begin + "Version: 1", true},
        {"armour lead inside a line", "- -----BEGIN PGP MESSAGE-----\nquoted\n", true},
        {"no armour", "plain text\n", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(armourHeadersEndWell(c.text), c.well) << c.what;
    }
    // The body after a line of blanks is read.
    std::string armoured = armour("\x01\x02\x03", "MESSAGE");
    // The position is that of the second newline, so the empty line after the headers becomes a
    // line holding a space and a tab.
    armoured.insert(armoured.find("\n\n") + 1, " \t");
    EXPECT_EQ(dearmour(armoured), std::string("\x01\x02\x03"));
}

}  // namespace
}  // namespace openpgp
