/*
 * Runs LoadSettings against real files and environment variables and checks which configuration
 * file it takes, which defaults it stores without one, and how a file it refuses ends the program.
 * SetUp gives each test a fresh directory that plays the program's own place; writeConfig puts a
 * file there, userConfigFile names the one in the user's place. Results land in the global
 * Settings, so a test loads first and looks afterwards. PgpDirFound is checked only after a call
 * of GetPgpDir.
 */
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
        // Without a temporary directory shellDir would be "/" and the tests would write there. A
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_FALSE(dir.path().empty());
        shellDir = dir.path() + "/";
        setShellDirForTesting(shellDir);
        // None of these is a default, so the empty commands expected later prove that LoadSettings
        // replaced them.
        Settings.ExternalProgramData = {"less", "vi", "mutt"};
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // LoadSettings runs. An existing file is overwritten.
    void writeConfig(const std::string& bytes) { std::ofstream(dir / kConfigFileName) << bytes; }
    // The configuration file in the user's place, its directory made.
    std::string userConfigFile() const {
        // Makes the directory only; the file is left to the caller. XDG_CONFIG_HOME must be set
        // before this call if a test changes it.
        std::filesystem::create_directories(userConfigDir());
        return userConfigDir() + "/" + kConfigFileName;
    }

    // No pgp anywhere: the PGP directory's default is the shell's own.
    void expectDefaultsFromShellDir() {
        // The default is stored with the final slash of shellDir, hence no comparison with
        // dir.path().
        EXPECT_EQ(Settings.DirectoryData.PgpDir, shellDir);
        EXPECT_EQ(Settings.DirectoryData.KeyringDir, scratch / ".pgp");
        EXPECT_EQ(Settings.DirectoryData.PgpExeName, "pgp");
        EXPECT_EQ(Settings.SwapData.SwapMode, SwapAll);
        EXPECT_EQ(Settings.SwapData.SwapDir, ".");
        EXPECT_EQ(Settings.ExternalProgramData.ViewerCmd, "");
        EXPECT_EQ(Settings.ExternalProgramData.EditorCmd, "");
        EXPECT_EQ(Settings.ExternalProgramData.MessageEditorCmd, "");
    }

    testing_support::TempDir dir;
    std::string shellDir;
};

TEST_F(LoadSettingsTest, WithoutFileStoresTheDefaultsAndCreatesNothing) {
    EXPECT_EQ(LoadSettings(DisplayMono + DisplayManyRows), DisplayMono + DisplayManyRows);
    expectDefaultsFromShellDir();
    EXPECT_FALSE(std::filesystem::exists(dir / kConfigFileName));
    EXPECT_FALSE(std::filesystem::exists(scratch / ".config"));
    // No PGP anywhere: the stored default is only the fallback, and the
    // set-up warning follows, until PGP is put there.
    EXPECT_EQ(GetPgpDir(), dir.path());
    EXPECT_FALSE(PgpDirFound);
    // There is no second LoadSettings: GetPgpDir looks for the program anew on each call and
    // updates PgpDirFound.
    placeProgram(dir.path());
    EXPECT_EQ(GetPgpDir(), dir.path());
    EXPECT_TRUE(PgpDirFound);
}

TEST_F(LoadSettingsTest, DefaultsComeFromTheEnvironment) {
    // PGPPATH supplies both the PGP and the key directory here, and the final slashes are stored
    // as given.
    setVariable("PGPPATH", pgpHomeDir() + "/");
    setVariable("TEMP", "/var/tmp/");
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, pgpHomeDir() + "/");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, pgpHomeDir() + "/");
    EXPECT_EQ(Settings.SwapData.SwapDir, "/var/tmp/");
}

TEST_F(LoadSettingsTest, ReadsTheFileInTheUsersPlace) {
    setVariable("XDG_CONFIG_HOME", scratch / "xdg");
    std::ofstream(userConfigFile()) << "# header\r\n/pgp\r\n\r\n/swap/\r\nems\r\n";
    writeConfig("# header\r\n/beside\r\n");  // portable mode wins while it is there
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/beside");
    ::unlink((dir / kConfigFileName).c_str());
    // The second load finds no file beside the program any more and falls back to the user's, so
    // the choice is made anew on each load.
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/pgp");
    EXPECT_EQ(Settings.SwapData.SwapMode, SwapEms);
}

TEST_F(LoadSettingsTest, ADefaultThatDoesNotFitIsStoredEmptyAndFoundWhole) {
    // fits has 1 + 78 = 79 characters and is stored whole. The last name in tooLong alone has 79,
    // so with the slash and the scratch path it is over the limit.
    const std::string fits = "/" + std::string(78, 'f');
    const std::string tooLong = scratch / std::string(79, 'l');
    placeProgram(tooLong);
    setVariable("PGPPATH", tooLong);
    setVariable("TEMP", fits);
    LoadSettings(DisplayColor);
    // A cut path would name some other directory, so the field stays empty and the getters below
    // return the whole path.
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, "");
    EXPECT_EQ(Settings.SwapData.SwapDir, fits);
    EXPECT_EQ(GetPgpDir(), tooLong);
    EXPECT_EQ(GetKeyringDir(), tooLong);

    // This path is short enough; the carriage return alone keeps it out, since the reader would
    // take it as the end of the field.
    setVariable("TEMP", "/tmp/a\rb");  // a line end could not be saved
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.SwapData.SwapDir, "");
    EXPECT_EQ(GetSwapDir(), "/tmp/a\rb");
}

// A shell directory too long for a setting is stored as an empty field and
// found whole; it counts as set up when it holds PGP, as a short one does. A
// file whose PGP directory line is empty gives the warning, as ever.
TEST_F(LoadSettingsTest, ALongShellDirIsNeverCutAndCountsWhenItHoldsPgp) {
    // 200 characters are too many for a setting but within the usual 255 for one file name, so
    // mkdir still works.
    const std::string longDir = dir.path() + "/" + std::string(200, 'd') + "/";
    ASSERT_EQ(::mkdir(longDir.c_str(), 0755), 0);
    setShellDirForTesting(longDir);
    LoadSettings(DisplayColor);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "");
    // The stored field is empty, so the shell directory comes back as it was set, with its final
    // slash; the short one above came back without.
    EXPECT_EQ(GetPgpDir(), longDir);
    EXPECT_FALSE(PgpDirFound);

    std::ofstream(longDir + kConfigFileName) << "# header\r\n\r\n";
    LoadSettings(DisplayColor);
    EXPECT_EQ(GetPgpDir(), longDir);
    EXPECT_FALSE(PgpDirFound);

    ::unlink((longDir + kConfigFileName).c_str());
    placeProgram(longDir);
    LoadSettings(DisplayColor);
    EXPECT_EQ(GetPgpDir(), longDir);
    EXPECT_TRUE(PgpDirFound);
}

TEST_F(LoadSettingsTest, ReadsTheFileBesideTheProgram) {
    writeConfig("# header\r\n/pgp\r\n\r\n/swap/\r\nxms\r\n\r\n\r\n\r\n\r\n\r\nless\r\n");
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
    writeConfig(std::string(22, '\r') + "mono\r");
    EXPECT_EQ(LoadSettings(DisplayColor + DisplayManyRows), DisplayMono);
}

// Portable mode needs a regular file beside the program.
TEST_F(LoadSettingsTest, ADirectoryOfThatNameBesideTheProgramIsNoPortableFile) {
    ASSERT_EQ(::mkdir((dir / kConfigFileName).c_str(), 0755), 0);
    LoadSettings(DisplayColor);
    expectDefaultsFromShellDir();
}

// What could be read for ever, or a file far beyond the format's size, ends
// the start with the report instead.
TEST_F(LoadSettingsTest, AnythingButARegularFileOfSaneSizeIsRefused) {
    struct Planted {
        const char* what;
        std::function<void(const std::string&)> plant;
        const char* report;
    };
    // Opening a FIFO without a writer can block and /dev/zero never ends, so both must be refused
    // before any read. The directory with mode 0 must give the same report, not a permission
    // error.
    const Planted cases[] = {
        {"FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, "not a regular file"},
        {"link to /dev/zero", [](const std::string& p) { ::symlink("/dev/zero", p.c_str()); },
         "not a regular file"},
        {"directory", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, "not a regular file"},
        {"directory that cannot be opened", [](const std::string& p) { ::mkdir(p.c_str(), 0); },
         "not a regular file"},
        {"huge file",
         [](const std::string& p) {
             // One byte over the limit, and all line ends, so nothing but the size can be the
             // reason for the refusal.
             std::ofstream(p) << std::string(kMaxConfigFileBytes + 1, '\r');
         },
         "larger than 1 MiB"},
    };
    for (const Planted& c : cases) {
        const std::string path = userConfigFile();
        // Clears what the row before planted, since mkfifo, symlink and mkdir fail on an existing
        // name. For the link only the link itself goes.
        std::filesystem::remove_all(path);
        c.plant(path);
        // The load runs in a child process, whose exit code and error output are compared; the
        // test itself goes on with the next row.
        EXPECT_EXIT(LoadSettings(DisplayColor), testing::ExitedWithCode(100),
                    std::string("^Runtime error 100: the configuration file is ") + c.report +
                        ", .*TAMBRILO\\.CFG\n$")
            << c.what;
    }
}

TEST_F(LoadSettingsTest, AReadOnlyFileCountsAsNoFile) {
    writeConfig("# header\r\n/pgp\r\n");
    ASSERT_EQ(::chmod((dir / kConfigFileName).c_str(), 0444), 0);
    // The child must still get into the directory after giving up its privileges, or the file
    // would be unreachable instead of read-only.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // Root may write to a file of mode 0444, so privileges are dropped first, in the child alone.
    // The child answers by exit code: 0 when the default was taken, 1 when /pgp was read from the
    // file.
    EXPECT_EXIT(
        {
            if (!testing_support::dropPrivileges()) {
                ::_exit(100);
            }
            LoadSettings(DisplayColor);
            ::_exit(Settings.DirectoryData.PgpDir == shellDir ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(LoadSettingsTest, AnOpenErrorEndsTheProgram) {
    // Calls the reader directly, because LoadSettings takes a missing file as a first start and
    // reports nothing.
    EXPECT_EXIT(readSettingsFile(dir / "missing/TAMBRILO.CFG", DisplayColor),
                testing::ExitedWithCode(3),
                "^Runtime error 3: cannot open the configuration file, .*, No such file or "
                "directory\n$");
    // A directory opens for reading, but it is no file to read.
    EXPECT_EXIT(readSettingsFile(dir.path(), DisplayColor), testing::ExitedWithCode(100),
                "^Runtime error 100: the configuration file is not a regular file, .*\n$");
}

}  // namespace
