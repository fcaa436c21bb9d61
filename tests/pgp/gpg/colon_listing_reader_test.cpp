#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgp/gpg/keylist.h"

namespace {

// The keys of a listing in one line of text each, everything parsed in it.
std::string summary(const std::vector<pgp::ListedKey>& keys) {
    std::string s;
    for (const auto& k : keys) {
        s += k.keyId + " " + std::to_string(k.bits) + " " + k.fingerprint + " " + k.expires;
        for (const auto& u : k.userIds) {
            s += " [" + u.text;
            for (const auto& c : u.certifications) {
                s += " sig " + c.keyId + " " + c.userId;
            }
            s += "]";
        }
        for (const auto& b : k.subKeys) {
            s += " sub " + b.keyId + " " + b.fingerprint + " " + b.capabilities;
        }
        s += "\n";
    }
    return s;
}

// A listing read in pieces, as gpg writes it, gives the keys and the text
// that it gives whole, wherever the pieces end: within a field, at a line's
// end, or one byte at a time; its last line needs no end.
TEST(ColonListingReader, GivesTheSameKeysAndTextWhereverThePiecesEnd) {
    const std::string listing =
        "tru::1:1700000000:0:2:1:5\n"
        "pub:u:255:22:AAAAAAAAAAAAAAAA:1700000000:1900000000::u:::scESC:\n"
        "fpr:::::::::0123456789ABCDEF0123456789ABCDEFAAAAAAAA:\n"
        "uid:u::::1700000000::H::Alice <alice@example.org>::::::::::0:\n"
        "sig:::22:BBBBBBBBBBBBBBBB:1700000100::::Bob <bob@example.org>:10x:\n"
        "sub:u:255:18:CCCCCCCCCCCCCCCC:1700000000::::::e:\n"
        "fpr:::::::::FEDCBA9876543210FEDCBA9876543210CCCCCCCC:\n"
        "pub:f:3072:1:BBBBBBBBBBBBBBBB:1600000000:::f:::scESC:\n"
        "uid:f::::1600000000::I::Bob <bob@example.org>::::::::::0:";
    const std::string whole = summary(pgp::parseColonListing(listing));
    ASSERT_NE(whole.find("AAAAAAAAAAAAAAAA 255 0123456789ABCDEF0123456789ABCDEFAAAAAAAA"),
              std::string::npos);
    ASSERT_NE(whole.find("[Bob <bob@example.org>]"), std::string::npos);

    for (size_t cut = 0; cut <= listing.size(); ++cut) {
        pgp::ColonListingReader reader;
        reader.take(std::string_view(listing).substr(0, cut));
        reader.take(std::string_view(listing).substr(cut));
        EXPECT_EQ(reader.text(), listing) << "cut at " << cut;
        EXPECT_EQ(summary(reader.finish()), whole) << "cut at " << cut;
    }
    pgp::ColonListingReader bytes;
    for (char c : listing) {
        bytes.take(std::string_view(&c, 1));
    }
    EXPECT_EQ(summary(bytes.finish()), whole);
}

}  // namespace
