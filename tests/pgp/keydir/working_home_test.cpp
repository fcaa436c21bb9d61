// The kept home's state file and the lifetime of a kept key listing.

#include "pgp/keydir/working_home.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace pgp {
namespace {

// A state must survive being written and read back, with a blank in the directory name and "-"
// among the fingerprints. The secret keyring's stamp is left unset and must come back as a file
// that does not exist.
TEST(HomeStateTest, RoundTripsAndRefusesWhatItCannotRead) {
    HomeState s;
    s.keyDir = "/home/a b/.pgp";
    s.pubring = {true, 908, 11018277, 1798071089294589392};
    s.trustdb = {true, 1280, 42, 7};
    s.gnupgTrust = {true, 1200, 43, 8, 9};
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
    EXPECT_EQ(back->gnupgTrust, s.gnupgTrust);

    std::string text = formatState(s);
    // An earlier pgp's state, without the line on gpg's own trust database.
    auto earlier = parseState(text.substr(0, text.find("gnupg-trust")));
    ASSERT_TRUE(earlier);
    EXPECT_FALSE(earlier->gnupgTrust.exists);
    // The cut removes everything from the gnupg-trust line on, so the fingerprints must be written
    // ahead of it for an earlier state to keep them.
    EXPECT_EQ(earlier->fingerprints, s.fingerprints);
    // The empty text, one cut in half, one with another heading and one with a size that is no
    // number must all be refused. The list is evaluated from left to right, and replace changes
    // text itself, so it has to come last.
    for (const std::string& damaged :
         {std::string(), text.substr(0, text.size() / 2), "tambrilo-home 1" + text.substr(15),
          text.replace(text.find("pubring 908"), 11, "pubring x08")}) {
        EXPECT_FALSE(parseState(damaged)) << damaged;
    }
}

// A file rewritten in place, to the same size, with its modification time
// put back, is another version of it.
TEST(FileStampTest, CountsAFileRewrittenInPlaceWithItsTimePutBack) {
    char dir[] = "/tmp/pgpstamp-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/pubring.pgp";
    // O_TRUNC empties the existing file and keeps its inode, and both texts are four bytes long,
    // so neither inode nor size gives the rewriting away.
    auto write = [&](const char* text) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text, 4), 4);
        ::close(fd);
    };
    write("old.");
    struct stat was {};
    ASSERT_EQ(::stat(path.c_str(), &was), 0);
    FileStamp before = stampOf(path);
    ::usleep(20000);
    write("new.");
    // Both times are put back as they were. The inode's change time cannot be set this way: it
    // moves on with the write and with this very call.
    const timespec times[] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    FileStamp after = stampOf(path);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.modifiedNs, before.modifiedNs);
    // Size, inode and modification time agree by now, so the stamp has to differ in something else
    // that it records.
    EXPECT_NE(after, before);
    ::unlink(path.c_str());
    ::rmdir(dir);
}

// A fixed present makes the results exact. The earliest date in the listing wins, but a listing is
// kept for one day at most, 86400 seconds.
TEST(ListingLifetimeTest, EndsAtTheFirstExpiryOrNextTrustCheck) {
    const int64_t now = 1800000000;
    struct Case {
        const char* what;
        std::string listing;
        int64_t until;
    };
    // Expiry is the seventh field of pub, sub and uid lines, the next check the fifth of tru. In
    // the second row the subkey's 1800000500 comes before both the key's 1900000000 and the
    // one-day limit of 1800086400. A date that is not in seconds gives now, so the listing is not
    // kept at all. Short lines must be passed over without reading on into the next one.
    const Case cases[] = {
        {"nothing expires", "pub:u:255:22:AAAA:1700000000:::u:::scESC:\n", now + 86400},
        {"a subkey expires",
         "pub:u:255:22:AAAA:1700000000:1900000000::u:::scESC:\n"
         "sub:u:255:18:BBBB:1700000000:1800000500:::::e:\n",
         1800000500},
        {"a user id expires", "uid:u::::1700000000:1800000100::H::Alice::::::::::0:\n", 1800000100},
        {"the next trust check", "tru::1:1700000000:1800000042:2:1:5\n", 1800000042},
        {"a date in another form", "pub:u:255:22:AAAA:1700000000:20270101T000000::u:::sc:\n", now},
        {"a line cut short, the next one's check time its last field",
         "pub:u:255:22\nuid:u\ntru::1:1700000000:1800000042", 1800000042},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listingValidUntil(c.listing, now), c.until) << c.what;
    }
}

}  // namespace
}  // namespace pgp
