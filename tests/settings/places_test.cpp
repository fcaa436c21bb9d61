// Where the shell looks for its configuration file, its keyrings and PGP's
// program, for each environment a user may start it in.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "settings/config_place.h"
#include "settings/settings.h"
#include "settings/settings_fixture.h"

namespace {

using namespace tambrilo;

// "@" in a case stands for the test's scratch directory; nullptr is unset.
// The scratch directory holds shell/ (the program's directory), home/,
// with/ (holds a pgp), without/ (holds none) and bin/ (on PATH when asked).
struct PlaceCase {
    const char* name;
    const char* home;
    const char* xdgConfigHome;
    const char* pgpPath;
    bool pgpBesideShell;
    bool pgpOnPath;
    bool configBesideShell;
    // Expected:
    const char* configFile;
    const char* keyringDir;
    const char* pgpDir;
    bool pgpDirFound;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr PlaceCase kCases[] = {
    {"plain user, pgp beside the shell", "@/home", nullptr, nullptr, true, false, false,
     "@/home/.config/tambrilo/TAMBRILO.CFG", "@/home/.pgp", "@/shell/", true},
    {"absolute XDG_CONFIG_HOME", "@/home", "@/xdg/", nullptr, true, false, false,
     "@/xdg/tambrilo/TAMBRILO.CFG", "@/home/.pgp", "@/shell/", true},
    {"relative XDG_CONFIG_HOME is ignored", "@/home", "xdg", nullptr, true, false, false,
     "@/home/.config/tambrilo/TAMBRILO.CFG", "@/home/.pgp", "@/shell/", true},
    {"portable mode", "@/home", "@/xdg", nullptr, true, false, true, "@/shell/TAMBRILO.CFG",
     "@/home/.pgp", "@/shell/", true},
    {"PGPPATH holding pgp", "@/home", nullptr, "@/with", true, true, false,
     "@/home/.config/tambrilo/TAMBRILO.CFG", "@/with", "@/with", true},
    {"PGPPATH without pgp keeps the keys only", "@/home", nullptr, "@/without", true, true, false,
     "@/home/.config/tambrilo/TAMBRILO.CFG", "@/without", "@/shell/", true},
    {"empty PGPPATH counts as unset", "@/home", nullptr, "", false, true, false,
     "@/home/.config/tambrilo/TAMBRILO.CFG", "@/home/.pgp", "@/bin", true},
    {"pgp found on PATH only", "@/home", nullptr, "@/without", false, true, false,
     "@/home/.config/tambrilo/TAMBRILO.CFG", "@/without", "@/bin", true},
    {"no pgp anywhere", "@/home", nullptr, nullptr, false, false, false,
     "@/home/.config/tambrilo/TAMBRILO.CFG", "@/home/.pgp", "@/shell/", false},
    {"blanks in HOME", "@/my home", nullptr, nullptr, true, false, false,
     "@/my home/.config/tambrilo/TAMBRILO.CFG", "@/my home/.pgp", "@/shell/", true},
    {"HOME unset: the password database", nullptr, nullptr, nullptr, true, false, false,
     "~/.config/tambrilo/TAMBRILO.CFG", "~/.pgp", "@/shell/", true},
    {"relative HOME: the password database", "home", nullptr, nullptr, true, false, false,
     "~/.config/tambrilo/TAMBRILO.CFG", "~/.pgp", "@/shell/", true},
};

class PlacesTest : public testing_support::SettingsTest,
                   public testing::WithParamInterface<PlaceCase> {
  protected:
    // `pattern` with "@" as the scratch directory and "~" as the password
    // database's home directory.
    std::string resolve(const char* pattern) const {
        std::string text(pattern);
        if (text.starts_with('@')) {
            return scratch.path() + text.substr(1);
        }
        if (text.starts_with('~')) {
            const passwd* entry = ::getpwuid(::getuid());
            return std::string(entry != nullptr ? entry->pw_dir : "") + text.substr(1);
        }
        return text;
    }
    void setOrUnset(const char* name, const char* pattern) const {
        if (pattern == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, resolve(pattern).c_str(), 1);
        }
    }
};

TEST_P(PlacesTest, FollowTheEnvironment) {
    const PlaceCase& c = GetParam();
    ::mkdir((scratch / "without").c_str(), 0755);
    placeProgram(scratch / "with");
    placeProgram(scratch / "bin");
    if (c.pgpBesideShell) {
        placeProgram(scratch / "shell");
    }
    ::mkdir((scratch / "shell").c_str(), 0755);
    if (c.configBesideShell) {
        std::ofstream(scratch / "shell/TAMBRILO.CFG") << "# header\r\n";
    }
    setShellDirForTesting(scratch / "shell/");
    setOrUnset("HOME", c.home);
    setOrUnset("XDG_CONFIG_HOME", c.xdgConfigHome);
    setOrUnset("PGPPATH", c.pgpPath);
    ::setenv("PATH", ("relative/bin::" + scratch / (c.pgpOnPath ? "bin" : "none")).c_str(), 1);

    EXPECT_EQ(configFilePath(), resolve(c.configFile));
    EXPECT_EQ(currentConfigPlace().portable, c.configBesideShell);
    EXPECT_EQ(GetKeyringDir(), resolve(c.keyringDir));
    EXPECT_EQ(GetPgpDir(), resolve(c.pgpDir));
    EXPECT_EQ(PgpDirFound, c.pgpDirFound);
}

INSTANTIATE_TEST_SUITE_P(Table, PlacesTest, testing::ValuesIn(kCases));

// Portable mode needs a regular file: a directory or a link to a device of
// that name beside the program leaves the user's place in use.
TEST_F(PlacesTest, PortableModeNeedsARegularFile) {
    setVariable("HOME", scratch.path());
    ::unsetenv("XDG_CONFIG_HOME");
    setShellDirForTesting(scratch.path() + "/");
    const std::string own = scratch / ".config/tambrilo/TAMBRILO.CFG";
    ASSERT_EQ(::symlink("/dev/zero", (scratch / "TAMBRILO.CFG").c_str()), 0);
    EXPECT_EQ(configFilePath(), own);
    ::unlink((scratch / "TAMBRILO.CFG").c_str());
    ASSERT_EQ(::mkdir((scratch / "TAMBRILO.CFG").c_str(), 0755), 0);
    EXPECT_EQ(configFilePath(), own);
}

}  // namespace
