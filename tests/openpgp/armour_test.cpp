// ASCII armour put on and taken off, found in text, and armour whose
// headers do not end in a blank line told from armour that is whole.

#include "openpgp/armour.h"

#include <gtest/gtest.h>

#include <string>

#include "openpgp/packet_builder.h"

namespace openpgp {
namespace {

using namespace packet_builder;

TEST(Armour, RoundTripsAndIsFoundInText) {
    const std::string binary =
        newPacket(kPublicKey, std::string(300, '\x11')) + oldPacket(kSecretKey, "secret", 4);
    std::string armoured = armour(binary, "PUBLIC KEY BLOCK");
    EXPECT_TRUE(looksArmoured(armoured));
    EXPECT_EQ(dearmour("Some mail text\n\n" + armoured + "more text\n"), binary);
    EXPECT_FALSE(dearmour("no armour here").has_value());
    EXPECT_FALSE(looksArmoured(binary));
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
    armoured.insert(armoured.find("\n\n") + 1, " \t");
    EXPECT_EQ(dearmour(armoured), std::string("\x01\x02\x03"));
}

}  // namespace
}  // namespace openpgp
