// Where the key directory is when no keyring is named, and where a command
// works (the runtime directory, TMPDIR).

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "pgp/keydir/runtime_dir.h"
#include "pgp/keydir/session.h"

namespace pgp {
namespace {

// Sets (or, for nullopt, unsets) an environment variable for one test and
// puts the old value back afterwards.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedVariable() { set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

    const char* name_;
    std::optional<std::string> old_;
};

std::string passwordDatabaseHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

struct HomeCase {
    std::optional<std::string> pgpPath;
    std::optional<std::string> home;
    std::string expected;  // empty: the password database's home + "/.pgp"
};

TEST(DefaultKeyDirTest, PgpPathElseAnAbsoluteHomeElseThePasswordDatabase) {
    const std::string fromDatabase = passwordDatabaseHome();
    ASSERT_EQ(fromDatabase.substr(0, 1), "/") << "the test needs a home in the password database";
    const std::string databaseKeyDir =
        (fromDatabase == "/" ? ""
                             : fromDatabase.substr(0, fromDatabase.find_last_not_of('/') + 1)) +
        "/.pgp";
    const HomeCase cases[] = {
        {"/keys/here", "/home/someone", "/keys/here"},
        {"", "/home/someone", "/home/someone/.pgp"},
        {std::nullopt, "/home/someone", "/home/someone/.pgp"},
        {std::nullopt, "/home/someone//", "/home/someone/.pgp"},
        {std::nullopt, "/", "/.pgp"},
        // A relative HOME would name another directory in each current
        // directory: the password database's home is taken instead.
        {std::nullopt, "relative/home", ""},
        {std::nullopt, ".", ""},
        {std::nullopt, "", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        ScopedVariable pgpPath("PGPPATH", c.pgpPath);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(defaultKeyDir(), c.expected.empty() ? databaseKeyDir : c.expected)
            << "PGPPATH=" << c.pgpPath.value_or("(unset)")
            << " HOME=" << c.home.value_or("(unset)");
    }
}

TEST(DefaultKeyDirTest, GnupgHomeWithKeysUnlessThereIsAPgpDirectory) {
    char made[] = "/tmp/pgp-defaultdir-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::string home = made;
    ScopedVariable pgpPath("PGPPATH", std::nullopt);
    ScopedVariable gnupgHome("GNUPGHOME", std::nullopt);
    ScopedVariable homeVar("HOME", home);
    ASSERT_EQ(::mkdir((home + "/.gnupg").c_str(), 0700), 0);
    std::FILE* keybox = std::fopen((home + "/.gnupg/pubring.kbx").c_str(), "w");
    ASSERT_NE(keybox, nullptr);
    std::fputs(std::string(64, 'k').c_str(), keybox);
    std::fclose(keybox);
    EXPECT_EQ(defaultKeyDir(), home + "/.gnupg");
    ASSERT_EQ(::mkdir((home + "/.pgp").c_str(), 0700), 0);
    EXPECT_EQ(defaultKeyDir(), home + "/.pgp");
    std::filesystem::remove_all(home);
}

// Trailing slashes go, but the root stays the root; what is not absolute is
// not used.
TEST(TemporaryDirTest, LosesTrailingSlashesButKeepsTheRoot) {
    const struct {
        std::optional<std::string> tmpdir;
        std::string expected;
    } cases[] = {
        {std::nullopt, "/tmp"}, {"/var/tmp", "/var/tmp"}, {"/var/tmp///", "/var/tmp"}, {"/", "/"},
        {"///", "/"},           {"relative/", "/tmp"},    {std::string(), "/tmp"},
    };
    for (const auto& c : cases) {
        ScopedVariable tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(temporaryDir(), c.expected) << c.tmpdir.value_or("(unset)");
    }
}

// A private runtime directory in memory named with trailing slashes is the
// same directory without them.
TEST(MemoryRuntimeDirTest, NamedWithTrailingSlashesIsTheDirectoryItself) {
    std::string pattern = "/dev/shm/runtime-dir-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        GTEST_SKIP() << "no /dev/shm to make a directory in memory";
    }
    const std::string dir = pattern;
    if (!inMemory(dir)) {
        ::rmdir(dir.c_str());
        GTEST_SKIP() << "/dev/shm is not in memory here";
    }
    {
        ScopedVariable runtime("XDG_RUNTIME_DIR", dir + "//");
        EXPECT_EQ(memoryRuntimeDir().value_or("none"), dir);
    }
    ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace pgp
