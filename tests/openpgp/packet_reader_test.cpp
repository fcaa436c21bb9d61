// The packet reader: both header formats with every length form, and partial
// body lengths only as the standard allows them (data packets alone, the
// first chunk at least 512 bytes, a definite length last).

#include "openpgp/packet_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "openpgp/packet_builder.h"

namespace openpgp {
namespace {

using namespace packet_builder;

// The smallest first chunk that is accepted: 512 is 2 to the 9th, announced by the length octet
// 0xe9 (0xe0 plus the exponent), so the cases built on it sit right on the limit.
const std::string kChunk(512, 'c');
// What follows each packet read: the reader must stop before it.
const std::string kNext = oldPacket(kUserId, "next", 1);

TEST(PacketReader, ReadsEveryHeaderFormatAndLengthForm) {
    struct Case {
        const char* what;
        std::string packet;
        int tag;
        LengthForm form;
        std::string body;
    };
    // The body sizes sit on both sides of each change of form: 191 is the last one-byte length,
    // 192 to 8383 take two bytes, and 8384 needs five. In the headers spelled out by hand, 0xcd is
    // the new format with tag 13 and 0xcb is tag 11. A partial body is expected as its chunks
    // joined, without the length octets between them.
    const Case cases[] = {
        {"old, one-byte length", oldPacket(kUserId, "abc", 1), kUserId, LengthForm::Definite,
         "abc"},
        {"old, two-byte length", oldPacket(kSignature, std::string(300, 's'), 2), kSignature,
         LengthForm::Definite, std::string(300, 's')},
        {"old, four-byte length", oldPacket(kPublicKey, "key", 4), kPublicKey, LengthForm::Definite,
         "key"},
        {"new, one-byte length, the longest", newPacket(kUserId, std::string(191, 'u')), kUserId,
         LengthForm::Definite, std::string(191, 'u')},
        {"new, two-byte length, the shortest", newPacket(kUserId, std::string(192, 'u')), kUserId,
         LengthForm::Definite, std::string(192, 'u')},
        {"new, two-byte length, the longest", newPacket(kUserId, std::string(8383, 'u')), kUserId,
         LengthForm::Definite, std::string(8383, 'u')},
        {"new, five-byte length", newPacket(kUserId, std::string(8384, 'u')), kUserId,
         LengthForm::Definite, std::string(8384, 'u')},
        {"new, five-byte length for a short body", bytes({0xcd, 0xff, 0, 0, 0, 3}) + "abc", kUserId,
         LengthForm::Definite, "abc"},
        {"new, tag above 15", newPacket(60, "x"), 60, LengthForm::Definite, "x"},
        {"partial: 512 bytes, 1, then the rest", partialPacket(kLiteral, kChunk + "1rest", {9, 0}),
         kLiteral, LengthForm::Partial, kChunk + "1rest"},
        {"partial, a five-byte length last",
         bytes({0xcb, 0xe9}) + kChunk + "\xff" + bigEndian(2, 4) + "zz", kLiteral,
         LengthForm::Partial, kChunk + "zz"},
        {"partial, an empty last chunk", partialPacket(kCompressed, kChunk, {9}), kCompressed,
         LengthForm::Partial, kChunk},
    };
    // One buffer serves all the calls, so nothing that an earlier packet leaves in it may show up
    // in a later body.
    std::string joined;
    for (const Case& c : cases) {
        const std::string data = c.packet + kNext;
        const std::optional<Packet> p = readPacket(data, 0, joined);
        ASSERT_TRUE(p.has_value()) << c.what;
        EXPECT_EQ(p->tag, c.tag) << c.what;
        EXPECT_EQ(p->lengthForm, c.form) << c.what;
        EXPECT_EQ(p->body, c.body) << c.what;
        EXPECT_EQ(p->next, c.packet.size()) << c.what;
        // Reading on from `next` must land on the header of kNext. Only p->next is used from here
        // on, since this call is handed the same buffer as the first.
        const std::optional<Packet> after = readPacket(data, p->next, joined);
        EXPECT_TRUE(after && after->body == "next") << c.what;
    }
    // The old format's indeterminate length: the body runs to the end.
    const std::string rest = bytes({0x80 | (kLiteral << 2) | 3}) + "to the end" + kNext;
    // The header octet is 0x80 | 11 << 2 | 3 = 0xaf. Length type 3 has no length bytes, so kNext
    // is taken as part of the body and `next` is the end of the data.
    const std::optional<Packet> p = readPacket(rest, 0, joined);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->lengthForm, LengthForm::Indeterminate);
    EXPECT_EQ(p->body, "to the end" + kNext);
    EXPECT_EQ(p->next, rest.size());
}

TEST(PacketReader, RefusesWhatTheStandardDoesNotAllow) {
    // The cut-off headers announce more than follows: 0xc5 needs a second length octet, 0xff needs
    // four and has two. Among the chunks, 0xe9 promises 512 bytes where 100 follow, and 0xe1
    // promises 2 where 1 does. The exponent 8 gives a first chunk of 256 bytes.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"no packet bit", "plain text"},
        {"new, length cut off", bytes({0xcd})},
        {"new, two-byte length cut off", bytes({0xcd, 0xc5})},
        {"new, five-byte length cut off", bytes({0xcd, 0xff, 0, 0})},
        {"old, four-byte length cut off", bytes({0x80 | (kUserId << 2) | 2, 0, 0})},
        {"body past the end", oldPacket(kUserId, "abc", 1).substr(0, 4)},
        {"partial on a user id", partialPacket(kUserId, kChunk + "x", {9})},
        {"partial on a key", partialPacket(kPublicKey, kChunk + "x", {9})},
        {"partial, first chunk under 512 bytes", partialPacket(kLiteral, kChunk + "x", {8})},
        {"partial, first chunk past the end", bytes({0xcb, 0xe9}) + std::string(100, 'c')},
        {"partial, a later chunk past the end", bytes({0xcb, 0xe9}) + kChunk + "\xe1" + "c"},
        {"partial, no last length", bytes({0xcb, 0xe9}) + kChunk},
    };
    std::string joined;
    for (const auto& [what, data] : cases) {
        EXPECT_FALSE(readPacket(data, 0, joined).has_value()) << what;
    }
}

// Literal, compressed and encrypted data (symmetrically, with integrity
// protection, AEAD) may come in partial lengths; no other packet may.
TEST(PacketReader, PartialLengthsOnDataPacketsAlone) {
    // The first chunk takes the 512 bytes and the definite length covers the last four, so the
    // framing is valid and the tag alone decides.
    const std::string body = kChunk + "last";
    std::string joined;
    // A new-format tag has six bits, so this is its full range. Comparing for equality catches a
    // data tag refused as well as another tag accepted.
    for (int tag = 0; tag < 64; ++tag) {
        const bool data = tag == 8 || tag == 9 || tag == 11 || tag == 18 || tag == 20;
        EXPECT_EQ(readPacket(partialPacket(tag, body, {9}), 0, joined).has_value(), data)
            << "tag " << tag;
    }
}

}  // namespace
}  // namespace openpgp
