// The times that pgp shows: a key's expiry in the listing (-kv), read
// against gpg's own listing, and the time of day, in UTC, beside the date of
// a signature.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

class KeyTimes : public KeyDirTest {
  protected:
    // A key of gpg's own home without a pass phrase, added to the key directory.
    void addKey(const std::string& uid, const std::vector<std::string>& before,
                const std::string& expiry) {
        std::vector<std::string> args = before;
        args.insert(args.end(),
                    {"--passphrase", "", "--quick-gen-key", uid, "ed25519", "sign", expiry});
        ASSERT_EQ(runGpg(gpgHome, args).exitCode, 0);
        writeFile(path("k.asc"), runGpg(gpgHome, {"--armor", "--export", uid}).output);
        ASSERT_EQ(runPgp(dir, {"-ka", "k.asc"}).exitCode, 0);
    }
    // The line of the listing that names `who`.
    static std::string lineOf(const std::string& listing, const std::string& who) {
        size_t at = listing.find(who);
        if (at == std::string::npos) {
            return "";
        }
        size_t start = listing.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        return listing.substr(start, listing.find('\n', at) - start);
    }
};

// The day on which gpg's colon listing says the key of `who` expires.
std::string expiryDay(const std::string& colons) {
    std::string line = colons.substr(colons.find("pub:"));
    size_t field = 0;
    for (int i = 0; i < 6; ++i) {
        field = line.find(':', field) + 1;
    }
    time_t t = std::stoll(line.substr(field, line.find(':', field) - field));
    tm parts{};
    gmtime_r(&t, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y/%m/%d", &parts);
    return text;
}

TEST_F(KeyTimes, ListingShowsWhenAKeyExpiresOrThatItHas) {
    addKey("Dora <dora@example.org>", {}, "2y");
    addKey("Erin <erin@example.org>", {"--faked-system-time", "20200101T000000"}, "1d");
    Outcome listed = runPgp(dir, {"-kv"});
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    std::string day = expiryDay(gpg({"--with-colons", "--list-keys", "dora@example.org"}).output);
    EXPECT_TRUE(has(lineOf(listed.output, "Dora <dora@example.org>"), "(expires " + day + ")"))
        << listed.output;
    std::string erin = lineOf(listed.output, "Erin <erin@example.org>");
    EXPECT_TRUE(has(erin, "(expired)")) << listed.output;
    EXPECT_FALSE(has(erin, "expires")) << listed.output;
    std::string alice = lineOf(listed.output, "Alice Smith <alice@example.org>");
    EXPECT_FALSE(has(alice, "expire")) << listed.output;
}

TEST_F(KeyTimes, SignatureTimeHasTheTimeOfDayInUtc) {
    addKey("Fay <fay@example.org>", {"--faked-system-time", "20200101T000000"}, "0");
    writeFile(path("m.txt"), "signed text\n");
    ASSERT_EQ(runGpg(gpgHome, {"--faked-system-time", "20200102T030405!", "-u", "fay@example.org",
                               "-s", "-o", path("m.pgp"), path("m.txt")})
                  .exitCode,
              0);
    // Local time in another zone than UTC must not move the time shown.
    PgpOptions elsewhere;
    elsewhere.env = {"TZ=America/New_York"};
    Outcome read = runPgp(dir, {"m.pgp", "-o", "m.out"}, "", elsewhere);
    EXPECT_EQ(read.exitCode, 0) << read.output;
    EXPECT_TRUE(has(read.output, "Signature made 2020/01/02 03:04:05 UTC with key ID"))
        << read.output;
}

}  // namespace
}  // namespace pgptest
