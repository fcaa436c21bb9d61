#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
    // The configuration file in the user's place, its directory made.
    std::string UserConfigFile() const {
        std::filesystem::create_directories(UserConfigDir());
        return UserConfigDir() + "/" + ConfigFileName;
    }

    // No pgp anywhere: the PGP directory's default is the shell's own.
    void ExpectDefaultsFromShellDir() {
        EXPECT_EQ(Settings.DirectoryData.PgpDir, shellDir_);
        EXPECT_EQ(Settings.DirectoryData.KeyringDir, scratch_ / ".pgp");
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
    EXPECT_FALSE(std::filesystem::exists(dir_ / ConfigFileName));
    EXPECT_FALSE(std::filesystem::exists(scratch_ / ".config"));
    // No PGP anywhere: the stored default is only the fallback, and the
    // set-up warning follows, until PGP is put there.
    EXPECT_EQ(GetPgpDir(), dir_.path());
    EXPECT_FALSE(PgpDirFound);
    PlaceProgram(dir_.path());
    EXPECT_EQ(GetPgpDir(), dir_.path());
    EXPECT_TRUE(PgpDirFound);
}

TEST_F(LoadSettingsTest, DefaultsComeFromTheEnvironment) {
    SetVariable("PGPPATH", PgpHome() + "/");
    SetVariable("TEMP", "/var/tmp/");
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, PgpHome() + "/");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, PgpHome() + "/");
    EXPECT_EQ(Settings.SwapData.SwapDir, "/var/tmp/");
}

TEST_F(LoadSettingsTest, ReadsTheFileInTheUsersPlace) {
    SetVariable("XDG_CONFIG_HOME", scratch_ / "xdg");
    std::ofstream(UserConfigFile()) << "# header\r\n/pgp\r\n\r\n/swap/\r\nems\r\n";
    WriteConfig("# header\r\n/beside\r\n");  // portable mode wins while it is there
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/beside");
    ::unlink((dir_ / ConfigFileName).c_str());
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/pgp");
    EXPECT_EQ(Settings.SwapData.SwapMode, SwapEms);
}

TEST_F(LoadSettingsTest, ADefaultThatDoesNotFitIsStoredEmptyAndFoundWhole) {
    const std::string fits = "/" + std::string(78, 'f');
    const std::string tooLong = scratch_ / std::string(79, 'l');
    PlaceProgram(tooLong);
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

// A shell directory too long for a setting is stored as an empty field and
// found whole; it counts as set up when it holds PGP, as a short one does. A
// file whose PGP directory line is empty gives the warning, as ever.
TEST_F(LoadSettingsTest, ALongShellDirIsNeverCutAndCountsWhenItHoldsPgp) {
    const std::string longDir = dir_.path() + "/" + std::string(200, 'd') + "/";
    ASSERT_EQ(::mkdir(longDir.c_str(), 0755), 0);
    SetShellDirForTesting(longDir);
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "");
    EXPECT_EQ(GetPgpDir(), longDir);
    EXPECT_FALSE(PgpDirFound);

    std::ofstream(longDir + ConfigFileName) << "# header\r\n\r\n";
    LoadSettings(DisplayColor);
    EXPECT_EQ(GetPgpDir(), longDir);
    EXPECT_FALSE(PgpDirFound);

    ::unlink((longDir + ConfigFileName).c_str());
    PlaceProgram(longDir);
    LoadSettings(DisplayColor);
    EXPECT_EQ(GetPgpDir(), longDir);
    EXPECT_TRUE(PgpDirFound);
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
    ASSERT_EQ(::mkdir(UserConfigFile().c_str(), 0755), 0);
    LoadSettings(DisplayColor);
    ExpectDefaultsFromShellDir();
}

// What could be read for ever, or a file far beyond the format's size, ends
// the start with the report instead.
TEST_F(LoadSettingsTest, AnythingButARegularFileOfSaneSizeIsRefused) {
    struct Planted {
        const char* what;
        std::function<void(const std::string&)> plant;
        const char* report;
    };
    const Planted cases[] = {
        {"FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, "not a regular file"},
        {"link to /dev/zero", [](const std::string& p) { ::symlink("/dev/zero", p.c_str()); },
         "not a regular file"},
        {"huge file",
         [](const std::string& p) {
             std::ofstream(p) << std::string(MaxConfigFileBytes + 1, '\r');
         },
         "larger than 1 MiB"},
    };
    for (const Planted& c : cases) {
        const std::string path = UserConfigFile();
        std::filesystem::remove(path);
        c.plant(path);
        EXPECT_EXIT(LoadSettings(DisplayColor), testing::ExitedWithCode(100),
                    std::string("^Runtime error 100: the configuration file is ") + c.report +
                        ", .*TAMBRILO\\.CFG\n$")
            << c.what;
    }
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
            ::_exit(Settings.DirectoryData.PgpDir == shellDir_ ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(LoadSettingsTest, AnOpenErrorEndsTheProgram) {
    EXPECT_EXIT(ReadSettingsFile(dir_ / "missing/TAMBRILO.CFG", DisplayColor),
                testing::ExitedWithCode(3),
                "^Runtime error 3: cannot open the configuration file, .*, No such file or "
                "directory\n$");
    // A directory opens for reading, but it is no file to read.
    EXPECT_EXIT(ReadSettingsFile(dir_.path(), DisplayColor), testing::ExitedWithCode(100),
                "^Runtime error 100: the configuration file is not a regular file, .*\n$");
}

}  // namespace
