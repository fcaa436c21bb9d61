// The kept home's state file and the lifetime of a kept key listing.

#include "pgp/working_home.h"

#include <gtest/gtest.h>

namespace pgp {
namespace {

// The secring and halvesReady members are left unset on purpose: they must come back false, so a
// field the parser fails to fill or fills from a neighbour shows up. The key directory holds a
// blank and one fingerprint is a bare dash, and both must survive as values.
TEST(HomeStateTest, RoundTripsAndRefusesWhatItCannotRead) {
    HomeState s;
    s.keyDir = "/home/a b/.pgp";
    s.pubring = {true, 908, 11018277, 1798071089294589392};
    s.trustdb = {true, 1280, 42, 7};
    s.secretImported = true;
    s.fingerprints = {"CAC58FF5A963AF22EEA4AB3B5FFC597215DD0CFE", "-"};
    auto back = parseState(formatState(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->keyDir, s.keyDir);
    EXPECT_EQ(back->pubring, s.pubring);
    EXPECT_FALSE(back->secring.exists);
    EXPECT_EQ(back->trustdb, s.trustdb);
    EXPECT_TRUE(back->secretImported);
    EXPECT_FALSE(back->halvesReady);
    EXPECT_EQ(back->fingerprints, s.fingerprints);

    std::string text = formatState(s);
    // Each damaged text must be refused whole, not half read. The replace changes text in place,
    // so it has to stay last in the list: the elements are evaluated from left to right, and the
    // ones before it need the intact text.
    for (const std::string& damaged :
         {std::string(), text.substr(0, text.size() / 2), "tambrilo-home 2" + text.substr(15),
          text.replace(text.find("pubring 908"), 11, "pubring x08")}) {
        EXPECT_FALSE(parseState(damaged)) << damaged;
    }
}

// The result is the earliest date found, capped at one day after now. In the subkey case the key's
// 1900000000 lies beyond the cap of 1800086400, and the subkey's 1800000500 wins. A date that is
// not plain seconds gives now itself, so such a listing is not kept.
TEST(ListingLifetimeTest, EndsAtTheFirstExpiryOrNextTrustCheck) {
    const int64_t now = 1800000000;
    struct Case {
        const char* what;
        std::string listing;
        int64_t until;
    };
    const Case cases[] = {
        {"nothing expires", "pub:u:255:22:AAAA:1700000000:::u:::scESC:\n", now + 86400},
        {"a subkey expires",
         "pub:u:255:22:AAAA:1700000000:1900000000::u:::scESC:\n"
         "sub:u:255:18:BBBB:1700000000:1800000500:::::e:\n",
         1800000500},
        {"a user id expires", "uid:u::::1700000000:1800000100::H::Alice::::::::::0:\n", 1800000100},
        {"the next trust check", "tru::1:1700000000:1800000042:2:1:5\n", 1800000042},
        {"a date in another form", "pub:u:255:22:AAAA:1700000000:20270101T000000::u:::sc:\n", now},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listingValidUntil(c.listing, now), c.until) << c.what;
    }
}

}  // namespace
}  // namespace pgp
