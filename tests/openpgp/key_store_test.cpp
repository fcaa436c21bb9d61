// Which kind of key store a directory is, from the files it holds; whether a
// GnuPG home holds keys or must not be used by this gpg.

#include "openpgp/key_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/test_dir.h"

namespace openpgp {
namespace {

namespace fs = std::filesystem;

// One row of the kind table: the files to lay down and what both questions about them must answer.
// The two answers are separate, as a directory can hold both stores and still count as Pgp2.
struct KindCase {
    std::vector<std::string> files;  // a name ending in '/' is a directory
    KeyStoreKind kind;
    bool both;
};

// GoogleTest builds a new fixture for each test, so files made in one test's `home` do not reach
// the next.
class KeyStoreTest : public ::testing::Test {
  protected:
    // Every plain file gets the same `content`; directories ignore it. A name must not be empty,
    // since `back()` is called on it.
    void make(const std::vector<std::string>& names, const std::string& content = "x") {
        for (const auto& name : names) {
            if (name.back() == '/') {
                fs::create_directories(home.path() / name);
            } else {
                home.write(name, content);
            }
        }
    }
    std::string path() const { return home.path().string(); }

    harness::TestDir home;
};

TEST_F(KeyStoreTest, KindFromTheFilesHeld) {
    const std::vector<KindCase> cases = {
        {{}, KeyStoreKind::Pgp2, false},
        {{"pubring.pgp", "secring.pgp"}, KeyStoreKind::Pgp2, false},
        {{"pubring.kbx"}, KeyStoreKind::GnupgHome, false},
        {{"pubring.kbx", "pubring.pgp"}, KeyStoreKind::Pgp2, true},
        {{"pubring.gpg", "private-keys-v1.d/"}, KeyStoreKind::GnupgHome, false},
        // A keyring of GnuPG 1 without the agent's key directory is no home.
        {{"pubring.gpg"}, KeyStoreKind::Pgp2, false},
        // A directory named like the keybox is not one.
        {{"pubring.kbx/"}, KeyStoreKind::Pgp2, false},
    };
    for (const auto& c : cases) {
        // A directory per row keeps one row's files out of the next: a `pubring.kbx` file left
        // behind would stand where the last row needs a directory of that name.
        harness::TestDir fresh;
        for (const auto& name : c.files) {
            if (name.back() == '/') {
                fs::create_directories(fresh.path() / name);
            } else {
                fresh.write(name, "x");
            }
        }
        const std::string dir = fresh.path().string();
        EXPECT_EQ(keyStoreKind(dir), c.kind) << ::testing::PrintToString(c.files);
        EXPECT_EQ(holdsBothKeyStores(dir), c.both) << ::testing::PrintToString(c.files);
    }
}

TEST_F(KeyStoreTest, AnEmptyKeyboxHoldsNoKeys) {
    // Both keyboxes are filled with the same byte, so only the length, 32 against 200, can change
    // the answer.
    make({"pubring.kbx"}, std::string(32, '\0'));
    EXPECT_FALSE(gnupgHomeHasKeys(path()));
    make({"pubring.kbx"}, std::string(200, '\0'));
    EXPECT_TRUE(gnupgHomeHasKeys(path()));
}

TEST_F(KeyStoreTest, AKeyringDirectoryIsNoGnupgHomeWithKeys) {
    // At 200 bytes the keybox alone would count as holding keys, as the test above shows; the
    // `pubring.pgp` beside it turns the answer to false.
    make({"pubring.pgp", "pubring.kbx"}, std::string(200, '\0'));
    EXPECT_FALSE(gnupgHomeHasKeys(path()));
}

TEST_F(KeyStoreTest, KeyboxdOnlyWhenCommonConfSaysSo) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {"use-keyboxd\n", true},
        {"  use-keyboxd   # the 2.4 default\n", true},
        {"# use-keyboxd\n", false},
        {"use-keyboxd-not\n", false},
        {"keyserver hkps://example.org\nuse-keyboxd\r\n", true},
    };
    for (const auto& [content, expected] : cases) {
        // Each row must replace the last one's text, or an earlier `use-keyboxd` would still be
        // there for the rows that expect false.
        home.write("common.conf", content);
        EXPECT_EQ(usesKeyboxd(path()), expected) << content;
    }
}

TEST(GnupgHomeFor, AbsoluteGnupghomeElseTheUsersOwn) {
    const char* saved = std::getenv("GNUPGHOME");
    // Copied before the environment changes, because the pointer from `getenv` may not survive
    // `setenv` or `unsetenv`. Afterwards `saved` is only compared with null, which tells an unset
    // variable from an empty one.
    const std::string keep = saved != nullptr ? saved : "";
    ::unsetenv("GNUPGHOME");
    EXPECT_EQ(gnupgHomeFor("/home/ann"), "/home/ann/.gnupg");
    // With no home directory the result is empty, not `/.gnupg`.
    EXPECT_EQ(gnupgHomeFor(""), "");
    ::setenv("GNUPGHOME", "relative/home", 1);
    EXPECT_EQ(gnupgHomeFor("/home/ann"), "/home/ann/.gnupg");
    ::setenv("GNUPGHOME", "/srv/keys", 1);
    EXPECT_EQ(gnupgHomeFor("/home/ann"), "/srv/keys");
    // The checks above are EXPECTs, which carry on after a failure, so the variable is put back
    // for later tests even then.
    if (saved != nullptr) {
        ::setenv("GNUPGHOME", keep.c_str(), 1);
    } else {
        ::unsetenv("GNUPGHOME");
    }
}

}  // namespace
}  // namespace openpgp
