#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "settings/config_file.h"
#include "settings/settings.h"
#include "settings/settings_fixture.h"
#include "util/temp_dir.h"
#include "util/unprivileged.h"

namespace {

using namespace tambrilo;

class LoadSettingsTest : public testing_support::SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_FALSE(dir_.path().empty());
        shellDir_ = dir_.path() + "/";
        SetShellDirForTesting(shellDir_);
        Settings.ExternalProgramData = {"less", "vi", "mutt"};
    }
    void WriteConfig(const std::string& bytes) { std::ofstream(dir_ / ConfigFileName) << bytes; }

    // The keyring default, taken through the PGP directory, strips the slash
    // that the PGP directory's default had stored.
    void ExpectDefaultsFromShellDir() {
        EXPECT_EQ(Settings.DirectoryData.PgpDir, dir_.path());
        EXPECT_EQ(Settings.DirectoryData.KeyringDir, dir_.path());
        EXPECT_EQ(Settings.DirectoryData.PgpExeName, "pgp");
        EXPECT_EQ(Settings.SwapData.SwapMode, SwapAll);
        EXPECT_EQ(Settings.SwapData.SwapDir, ".");
        EXPECT_EQ(Settings.ExternalProgramData.ViewerCmd, "");
        EXPECT_EQ(Settings.ExternalProgramData.EditorCmd, "");
        EXPECT_EQ(Settings.ExternalProgramData.MessageEditorCmd, "");
    }

    testing_support::TempDir dir_;
    std::string shellDir_;
};

TEST_F(LoadSettingsTest, WithoutFileStoresTheDefaultsAndCreatesNothing) {
    EXPECT_EQ(LoadSettings(DisplayMono + DisplayManyRows), DisplayMono + DisplayManyRows);
    ExpectDefaultsFromShellDir();
    EXPECT_FALSE(std::ifstream(dir_ / ConfigFileName).good());
    // The stored default is a setting now, so no set-up warning follows.
    EXPECT_EQ(GetPgpDir(), dir_.path());
    EXPECT_TRUE(PgpDirFound);
}

TEST_F(LoadSettingsTest, DefaultsComeFromTheEnvironment) {
    SetVariable("PGPPATH", "/home/u/.pgp/");
    SetVariable("TEMP", "/var/tmp/");
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/home/u/.pgp");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, "/home/u/.pgp");
    EXPECT_EQ(Settings.SwapData.SwapDir, "/var/tmp/");
}

TEST_F(LoadSettingsTest, ADefaultThatDoesNotFitIsStoredEmptyAndFoundWhole) {
    const std::string fits = "/" + std::string(78, 'f');
    const std::string tooLong = "/" + std::string(79, 'l');
    SetVariable("PGPPATH", tooLong);
    SetVariable("TEMP", fits);
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, "");
    EXPECT_EQ(Settings.SwapData.SwapDir, fits);
    EXPECT_EQ(GetPgpDir(), tooLong);
    EXPECT_EQ(GetKeyringDir(), tooLong);

    SetVariable("TEMP", "/tmp/a\rb");  // a line end could not be saved
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.SwapData.SwapDir, "");
    EXPECT_EQ(GetSwapDir(), "/tmp/a\rb");
}

// The default that did not fit still counts as stored at a first start: no
// set-up warning. A file whose PGP directory line is empty gives it, as ever.
TEST_F(LoadSettingsTest, ALongShellDirIsNeverCutAndCountsAsStored) {
    const std::string longDir = dir_.path() + "/" + std::string(200, 'd') + "/";
    ASSERT_EQ(::mkdir(longDir.c_str(), 0755), 0);
    SetShellDirForTesting(longDir);
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "");
    EXPECT_EQ(GetPgpDir(), longDir);
    EXPECT_TRUE(PgpDirFound);

    std::ofstream(longDir + ConfigFileName) << "# header\r\n\r\n";
    LoadSettings(DisplayColor);
    EXPECT_EQ(GetPgpDir(), longDir);
    EXPECT_FALSE(PgpDirFound);
}

TEST_F(LoadSettingsTest, ReadsTheFileBesideTheProgram) {
    WriteConfig("# header\r\n/pgp\r\n\r\n/swap/\r\nxms\r\n\r\n\r\n\r\n\r\n\r\nless\r\n");
    EXPECT_EQ(LoadSettings(DisplayColor + DisplayManyRows), DisplayColor + DisplayManyRows);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/pgp");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, "");
    EXPECT_EQ(Settings.DirectoryData.PgpExeName, "");
    EXPECT_EQ(Settings.SwapData.SwapDir, "/swap/");
    EXPECT_EQ(Settings.SwapData.SwapMode, SwapXms);
    EXPECT_EQ(Settings.ExternalProgramData.ViewerCmd, "less");
    EXPECT_EQ(Settings.ExternalProgramData.EditorCmd, "");
    EXPECT_EQ(GetPgpExeName(), "pgp");
}

TEST_F(LoadSettingsTest, ReturnsTheModeTheFileNames) {
    WriteConfig(std::string(22, '\r') + "mono\r");
    EXPECT_EQ(LoadSettings(DisplayColor + DisplayManyRows), DisplayMono);
}

TEST_F(LoadSettingsTest, ADirectoryOfThatNameCountsAsNoFile) {
    ASSERT_EQ(::mkdir((dir_ / ConfigFileName).c_str(), 0755), 0);
    LoadSettings(DisplayColor);
    ExpectDefaultsFromShellDir();
}

TEST_F(LoadSettingsTest, AFifoOfThatNameReadsAsAnEmptyFile) {
    ASSERT_EQ(::mkfifo((dir_ / ConfigFileName).c_str(), 0644), 0);
    EXPECT_EQ(LoadSettings(DisplayMono), DisplayMono);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "");
    EXPECT_EQ(Settings.SwapData.SwapMode, SwapAll);
}

TEST_F(LoadSettingsTest, AReadOnlyFileCountsAsNoFile) {
    WriteConfig("# header\r\n/pgp\r\n");
    ASSERT_EQ(::chmod((dir_ / ConfigFileName).c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    EXPECT_EXIT(
        {
            if (!testing_support::DropPrivileges()) {
                ::_exit(100);
            }
            LoadSettings(DisplayColor);
            ::_exit(Settings.DirectoryData.PgpDir == dir_.path() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(LoadSettingsTest, AReadErrorEndsTheProgram) {
    // A directory opens for reading, and the first read fails.
    EXPECT_EXIT(ReadSettingsFile(dir_.path(), DisplayColor), testing::ExitedWithCode(100),
                "^Runtime error 100: cannot read the configuration file, .*, Is a directory\n$");
}

}  // namespace
