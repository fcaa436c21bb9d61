/*
 * Checks how the settings accessors arrive at a value: from the stored setting first, then the
 * environment, then a default. A stored directory loses a trailing slash and is written back that
 * way, while an environment value is returned as it stands. The last part covers storeSetting,
 * which limits what a setting can hold.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "settings/settings.h"
#include "settings/settings_fixture.h"

namespace {

using namespace tambrilo;
using AccessorsTest = testing_support::SettingsTest;

// Each call strips one slash and saves the result, so "/pgp//" takes two calls to become "/pgp".
TEST_F(AccessorsTest, PgpDirLosesOneTrailingSlashForGood) {
    Settings.DirectoryData.PgpDir = "/pgp//";
    EXPECT_EQ(GetPgpDir(), "/pgp/");
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/pgp/");
    EXPECT_TRUE(PgpDirFound);
    EXPECT_EQ(GetPgpDir(), "/pgp");
}

// The lone slash is stripped to nothing and stored so, which lets PGPPATH decide. An empty PGPPATH
// counts as none: the fallback directory is returned and PgpDirFound turns false.
TEST_F(AccessorsTest, PgpDirTakesPgpPathOnlyWhenItHoldsPgp) {
    Settings.DirectoryData.PgpDir = "/";  // a single slash counts as empty
    const std::string pgpHome = pgpHomeDir();
    setVariable("PGPPATH", pgpHome + "/");
    EXPECT_EQ(GetPgpDir(), pgpHome + "/");
    EXPECT_TRUE(PgpDirFound);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "");

    setVariable("PGPPATH", "");
    EXPECT_EQ(GetPgpDir(), "/opt/tambrilo/");
    EXPECT_FALSE(PgpDirFound);
    EXPECT_EQ(GetKeyringDir(), scratch / ".pgp");
}

// With no keyring setting the default ignores PgpDir, and PGPPATH is taken without a look at what
// the directory holds.
TEST_F(AccessorsTest, KeyringDirStripsOrDefaults) {
    Settings.DirectoryData.KeyringDir = "/keys/";
    EXPECT_EQ(GetKeyringDir(), "/keys");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, "/keys");
    Settings.DirectoryData.KeyringDir = "";
    Settings.DirectoryData.PgpDir = "/pgp/";
    EXPECT_EQ(GetKeyringDir(), scratch / ".pgp");
    setVariable("PGPPATH", "/my keys/");
    EXPECT_EQ(GetKeyringDir(), "/my keys/");
}

// Showing the directory (the status line) must not change what is saved.
TEST_F(AccessorsTest, KeyringDirInUseLeavesTheSettingAlone) {
    // Unlike GetKeyringDir, keyringDirInUse strips the slash only from its result.
    Settings.DirectoryData.KeyringDir = "/keys/";
    EXPECT_EQ(keyringDirInUse(), "/keys");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, "/keys/");
    Settings.DirectoryData.KeyringDir = "/";
    setVariable("PGPPATH", "/my keys/");
    EXPECT_EQ(keyringDirInUse(), "/my keys/");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, "/");
}

// An empty TEMP counts as unset, and a stored directory wins over TEMP.
TEST_F(AccessorsTest, SwapDirFallsBackToTempThenDot) {
    EXPECT_EQ(GetSwapDir(), ".");
    setVariable("TEMP", "");
    EXPECT_EQ(GetSwapDir(), ".");
    setVariable("TEMP", "/var/tmp/");
    EXPECT_EQ(GetSwapDir(), "/var/tmp/");
    Settings.SwapData.SwapDir = "/swap/";
    EXPECT_EQ(GetSwapDir(), "/swap");
}

// A single space is a name, and a trailing slash is not stripped here.
TEST_F(AccessorsTest, ExeNameDefaultsOnlyWhenEmpty) {
    EXPECT_EQ(GetPgpExeName(), "pgp");
    Settings.DirectoryData.PgpExeName = " ";
    EXPECT_EQ(GetPgpExeName(), " ");
    Settings.DirectoryData.PgpExeName = "pgp/";
    EXPECT_EQ(GetPgpExeName(), "pgp/");
}

// The 79-byte limit of stored settings does not apply to environment values, nor are control or
// high bytes altered.
TEST_F(AccessorsTest, EnvironmentValuesComeBackWhole) {
    const std::string longPath = "/" + std::string(5000, 'p') + "/\x01\xff\xe1";
    setVariable("PGPPATH", longPath);
    setVariable("TEMP", longPath);
    EXPECT_EQ(GetKeyringDir(), longPath);
    EXPECT_EQ(GetSwapDir(), longPath);
}

TEST(ShellDirTest, IsTheDirectoryOfTheRunningProgram) {
    // readlink writes no terminating NUL; the zeroed array with its one spare byte supplies it.
    char own[PATH_MAX + 1] = {};
    ASSERT_GT(::readlink("/proc/self/exe", own, PATH_MAX), 0);
    const std::string path(own);
    EXPECT_EQ(GetShellDir(), path.substr(0, path.rfind('/') + 1));
    setShellDirForTesting("/elsewhere/");
    EXPECT_EQ(GetShellDir(), "/elsewhere/");
    // Drops the override, which would otherwise stay in force for later tests.
    setShellDirForTesting(std::nullopt);
    EXPECT_EQ(GetShellDir(), path.substr(0, path.rfind('/') + 1));
}

struct StoreCase {
    std::string value;
    std::string stored;
};

inline void PrintTo(const StoreCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.value) << ", " << testing::PrintToString(c.stored);
}

class StoreSettingTest : public testing::TestWithParam<StoreCase> {};

TEST_P(StoreSettingTest, KeepsAtMost79BytesOfWholeSequences) {
    // The old content shows that an empty value really overwrites the field.
    std::string field = "old";
    storeSetting(field, GetParam().value);
    EXPECT_EQ(field, GetParam().stored);
}

// Lengths on either side of the limit: after 78 bytes a two-byte character no longer fits, but a
// single byte does.
const std::string kA78(78, 'a');
const std::string kA79(79, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreSettingTest,
    testing::Values(StoreCase{kA79, kA79}, StoreCase{kA79 + "b", kA79}, StoreCase{"", ""},
                    StoreCase{kA78 + "\xc3\xa9", kA78},       // é would be split: left out
                    StoreCase{kA78 + "\xc3", kA78 + "\xc3"},  // 79 bytes fit as they are
                    StoreCase{std::string(100, '\0'), std::string(79, '\0')},
                    StoreCase{"  /pgp  ", "  /pgp  "}));  // never trimmed

}  // namespace
