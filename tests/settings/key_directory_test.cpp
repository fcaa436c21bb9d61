// Which key directory a first start takes, and the words that tell the user
// which kind of key store it is.

#include "settings/key_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_fixture.h"
#include "util/temp_dir.h"

namespace {

using namespace tambrilo;
namespace fs = std::filesystem;

// A keybox of GnuPG's holds its own header first; keys make it longer.
const std::string kKeyboxWithKeys(400, 'k');
const std::string kEmptyKeybox(32, 'h');

struct FirstStartCase {
    const char* what;
    // Made in the home before the start: "name" an empty file, "name=bytes"
    // a file holding them, "name/" a directory, "name@" a dangling link.
    std::vector<std::string> made;
    const char* gnupgHome;  // GNUPGHOME below the home, nullptr: unset
    const char* pgpPath;    // PGPPATH below the home, nullptr: unset
    const char* chosen;     // the key directory, below the home
    const char* words;
};

class KeyDirectoryTest : public testing_support::SettingsTest {
  protected:
    void make(const std::string& home, const std::string& entry) {
        const std::size_t equals = entry.find('=');
        const std::string name = entry.substr(0, equals);
        const fs::path path = home + "/" + name;
        if (name.ends_with('/')) {
            fs::create_directories(path);
        } else if (name.ends_with('@')) {
            fs::create_symlink(home + "/nowhere", home + "/" + name.substr(0, name.size() - 1));
        } else {
            fs::create_directories(path.parent_path());
            const std::string bytes = equals == std::string::npos ? "" : entry.substr(equals + 1);
            std::ofstream(path) << (bytes == "keys"    ? kKeyboxWithKeys
                                    : bytes == "empty" ? kEmptyKeybox
                                                       : bytes);
        }
    }
};

TEST_F(KeyDirectoryTest, FirstStartTakesTheGnupgHomeOnlyWhenItHoldsKeysAndNoPgpDirectoryExists) {
    const FirstStartCase cases[] = {
        {"nothing there", {}, nullptr, nullptr, ".pgp", "PGP 2 keyrings in ~/.pgp"},
        {"~/.gnupg with keys",
         {".gnupg/pubring.kbx=keys"},
         nullptr,
         nullptr,
         ".gnupg",
         "your GnuPG keys in ~/.gnupg"},
        {"~/.pgp there beside ~/.gnupg with keys",
         {".pgp/", ".gnupg/pubring.kbx=keys"},
         nullptr,
         nullptr,
         ".pgp",
         "PGP 2 keyrings in ~/.pgp"},
        {"~/.pgp a dangling link",
         {".pgp@", ".gnupg/pubring.kbx=keys"},
         nullptr,
         nullptr,
         ".pgp",
         "PGP 2 keyrings in ~/.pgp"},
        {"~/.gnupg with an empty keybox",
         {".gnupg/pubring.kbx=empty"},
         nullptr,
         nullptr,
         ".pgp",
         "PGP 2 keyrings in ~/.pgp"},
        {"~/.gnupg of GnuPG 2.0",
         {".gnupg/pubring.gpg=keys", ".gnupg/private-keys-v1.d/"},
         nullptr,
         nullptr,
         ".gnupg",
         "your GnuPG keys in ~/.gnupg"},
        {"~/.gnupg holding PGP 2 keyrings too",
         {".gnupg/pubring.kbx=keys", ".gnupg/pubring.pgp"},
         nullptr,
         nullptr,
         ".pgp",
         "PGP 2 keyrings in ~/.pgp"},
        {"GNUPGHOME with keys",
         {"gpg home/pubring.kbx=keys", ".gnupg/pubring.kbx=keys"},
         "gpg home",
         nullptr,
         "gpg home",
         "your GnuPG keys in ~/gpg home"},
        {"GNUPGHOME without keys, ~/.gnupg with keys",
         {"gpg home/pubring.kbx=empty", ".gnupg/pubring.kbx=keys"},
         "gpg home",
         nullptr,
         ".pgp",
         "PGP 2 keyrings in ~/.pgp"},
        {"PGPPATH set",
         {".gnupg/pubring.kbx=keys"},
         nullptr,
         "env keys",
         "env keys",
         "PGP 2 keyrings in ~/env keys"},
    };
    for (const FirstStartCase& c : cases) {
        testing_support::TempDir home;
        setVariable("HOME", home.path());
        for (const std::string& entry : c.made) {
            make(home.path(), entry);
        }
        if (c.gnupgHome != nullptr) {
            setVariable("GNUPGHOME", home / c.gnupgHome);
        } else {
            ::unsetenv("GNUPGHOME");
        }
        if (c.pgpPath != nullptr) {
            setVariable("PGPPATH", home / c.pgpPath);
        } else {
            ::unsetenv("PGPPATH");
        }
        Settings = TSettings{};
        LoadSettings(DisplayColor);  // no configuration file: a first start
        EXPECT_EQ(Settings.DirectoryData.KeyringDir, home / c.chosen) << c.what;
        EXPECT_EQ(GetKeyringDir(), home / c.chosen) << c.what;
        EXPECT_EQ(keyDirInWords(GetKeyringDir()), c.words) << c.what;
        // Nothing is made by choosing.
        EXPECT_EQ(fs::exists(home / ".pgp"),
                  std::find(c.made.begin(), c.made.end(), ".pgp/") != c.made.end())
            << c.what;
    }
    ::unsetenv("GNUPGHOME");
    ::unsetenv("PGPPATH");
}

// A directory outside the home is named whole; one that only starts like
// the home is not written "~".
TEST_F(KeyDirectoryTest, WordsWriteTheHomeAsTildeOnlyForItsOwnDirectories) {
    setVariable("HOME", scratch.path() + "/");
    EXPECT_EQ(keyDirInWords(scratch.path()), "PGP 2 keyrings in ~");
    EXPECT_EQ(keyDirInWords(scratch.path() + "x/.pgp"),
              "PGP 2 keyrings in " + scratch.path() + "x/.pgp");
    EXPECT_EQ(keyDirInWords("/keys"), "PGP 2 keyrings in /keys");
    EXPECT_EQ(keyDirInWords(""), "");
}

}  // namespace
