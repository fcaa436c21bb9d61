/*
 * Saves the global Settings through saveSettingsFile and checks what the disk holds afterwards:
 * contents, mode bits and directory listing, and on failure the reported error and path. SetUp
 * fills Settings and points XDG_CONFIG_HOME into a temporary directory; useDirectory chooses the
 * place, and `config` names the file that the checks read. A good save is compared with
 * expected(), which formats Settings anew, and a failed one with the old bytes put there first.
 * Saves that need an ordinary user or a file size limit run in child processes, which answer
 * through their exit code.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/config_file.h"
#include "settings/config_format.h"
#include "settings/date_stamp.h"
#include "settings/save_options.h"
#include "settings/settings.h"
#include "settings/settings_fixture.h"
#include "util/temp_dir.h"
#include "util/unprivileged.h"

namespace {

using namespace tambrilo;
namespace fs = std::filesystem;

const std::string kOldContents = "# old\r\n/old\r\n";

// Binary mode keeps the "\r\n" line ends as they are on disk. A file that cannot be opened reads
// as an empty string, not as an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no fixed order, so the names are sorted before a test
    // compares them with a list. Hidden files are listed too, which lets a leftover temporary file
    // show up.
    std::sort(names.begin(), names.end());
    return names;
}

// Follows symbolic links, as stat does. When stat fails the test is marked as failed and the
// zeroed struct gives mode 0.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    return info.st_mode & 07777;
}

// Lets files grow to `bytes` only: a longer write fails instead of raising SIGXFSZ.
bool limitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // The limit counts for the whole process, and an ordinary user cannot raise the hard half
    // again, so call this in a child that exits soon after.
    limit.rlim_cur = bytes;
    limit.rlim_max = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

class SaveSettingsTest : public testing_support::SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_FALSE(dir.path().empty());
        // Nothing creates this directory, so no configuration file lies beside the shell and the
        // place under XDG_CONFIG_HOME is used.
        setShellDirForTesting(dir / "shell/");
        setVariable("XDG_CONFIG_HOME", dir / "xdg");
        useDirectory(dir / "xdg/tambrilo");
        Settings.DirectoryData = {"/pgp", "", ""};
        Settings.SwapData = {SwapEms, "/swap"};
        Settings.ExternalProgramData = {"less", "", "mutt"};
        Settings.DisplayType = DisplayLcd;
    }
    // Where the file is expected. A file created there beforehand beside
    // the shell (`portable`) puts the shell in portable mode.
    void useDirectory(const std::string& place, bool portable = false) {
        // Changes what the tests expect, not the environment: without `portable`, the caller must
        // see to it that the shell really looks in `place`.
        configDir = place;
        config = place + "/" + kConfigFileName;
        if (portable) {
            setShellDirForTesting(place + "/");
        }
        std::filesystem::create_directories(place);
    }
    // Save options in a process of an ordinary user: 0 when it failed with
    // `error`, 1 when it failed otherwise, 2 when it succeeded.
    static void saveAsUserFailingWith(int error) {
        // Root passes the permission checks these tests rely on, so a process that cannot drop its
        // privileges exits with 3, apart from the three outcomes of the save.
        if (!testing_support::dropPrivileges()) {
            ::_exit(3);
        }
        const auto failure = saveSettingsFile();
        ::_exit(!failure ? 2 : failure->error == error ? 0 : 1);
    }
    // Formats Settings as they are at the moment of the call, so call it before a test changes or
    // resets them.
    std::string expected() const { return formatSettings(Settings, DateStamp()); }

    // Separate from the base fixture's `scratch`, which serves as HOME.
    testing_support::TempDir dir;
    std::string configDir;
    std::string config;
};

TEST_F(SaveSettingsTest, WritesTheFileThatLoadReadsBack) {
    // SetUp has already made these directories; without them the save must create both levels
    // itself.
    std::filesystem::remove_all(dir / "xdg");
    EXPECT_EQ(saveSettingsFile(), std::nullopt);
    // The directories the save made are the user's alone.
    EXPECT_EQ(modeOf(dir / "xdg"), 0700U);
    EXPECT_EQ(modeOf(configDir), 0700U);
    EXPECT_EQ(readFile(config), expected());
    const TSettings saved = Settings;
    // With the settings back at their defaults, the values checked below must come from the file.
    Settings = TSettings{};
    // The display type stored in the file wins over the one passed in.
    EXPECT_EQ(LoadSettings(DisplayColor), DisplayLcd);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/pgp");
    EXPECT_EQ(Settings.DirectoryData.PgpExeName, "pgp");
    EXPECT_EQ(Settings.SwapData.SwapMode, SwapEms);
    EXPECT_EQ(Settings.ExternalProgramData.MessageEditorCmd, "mutt");
    // A single name in the directory shows that the save left no temporary file behind.
    EXPECT_EQ(names(configDir), std::vector<std::string>{kConfigFileName});
}

TEST_F(SaveSettingsTest, ReplacesTheOldFileKeepingItsMode) {
    useDirectory(dir / "portable", true);
    // The old file is 13 + 5000 bytes long, so writing a shorter text over it without truncating
    // would leave a tail of x's. Its presence beside the shell is also what turns portable mode
    // on.
    std::ofstream(config) << kOldContents << std::string(5000, 'x');
    ASSERT_EQ(::chmod(config.c_str(), 0640), 0);
    saveSettingsFile();
    EXPECT_EQ(readFile(config), expected());
    EXPECT_EQ(modeOf(config), 0640U);
    EXPECT_EQ(names(configDir), std::vector<std::string>{kConfigFileName});
}

TEST_F(SaveSettingsTest, ANewFileGetsTheUsualMode) {
    // A new file starts from 0666, and 0666 without the bits of 027 is 0640. The mask belongs to
    // the whole process, so it is put back before the check.
    const mode_t old = ::umask(027);
    saveSettingsFile();
    ::umask(old);
    EXPECT_EQ(modeOf(config), 0640U);
}

TEST_F(SaveSettingsTest, FollowsASymbolicLinkAndKeepsIt) {
    setShellDirForTesting(dir.path() + "/");
    config = dir / kConfigFileName;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    std::ofstream(dir / "real/target.cfg") << kOldContents;
    // The link's target is relative and counts from the directory of the link, not from the
    // working directory. Renaming a new file onto `config` itself would replace the link, which
    // the is_symlink check would catch.
    ASSERT_EQ(::symlink("real/target.cfg", config.c_str()), 0);
    saveSettingsFile();
    EXPECT_TRUE(fs::is_symlink(config));
    EXPECT_EQ(readFile(dir / "real/target.cfg"), expected());
    EXPECT_EQ(names(dir / "real"), std::vector<std::string>{"target.cfg"});
}

// Write permission on the directory is enough to rename a new file over a protected one, so the
// save has to respect the mode of the file itself to fail here.
TEST_F(SaveSettingsTest, AReadOnlyFileFailsAndStaysWhole) {
    std::ofstream(config) << kOldContents;
    ASSERT_EQ(::chmod(config.c_str(), 0444), 0);
    // The directory itself is writable: only the file is protected.
    ASSERT_TRUE(testing_support::giveToUnprivileged(configDir));
    EXPECT_EXIT(saveAsUserFailingWith(EACCES), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(config), kOldContents);
    EXPECT_EQ(names(configDir), std::vector<std::string>{kConfigFileName});
}

// A directory the user cannot write, on each level the save may reach.
TEST_F(SaveSettingsTest, AReadOnlyDirectoryFails) {
    // In the first round the configuration directory exists but takes no new file. In the second,
    // `xdg` is locked and empty, so the save already fails at making `tambrilo` in it.
    for (const std::string& locked : {configDir, dir / "xdg"}) {
        // Works on the directory locked in the round before, because it is empty and removing it
        // needs write permission on its parent.
        std::filesystem::remove_all(dir / "xdg");
        std::filesystem::create_directories(locked);
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        EXPECT_EXIT(saveAsUserFailingWith(EACCES), testing::ExitedWithCode(0), "") << locked;
        EXPECT_TRUE(names(locked).empty()) << locked;
    }
}

// With XDG_CONFIG_HOME unset the place follows from HOME. The failure must name the file that
// stands in the way, not the longer path below it.
TEST_F(SaveSettingsTest, AHomeThatIsAFileFailsNamingThePath) {
    ::unsetenv("XDG_CONFIG_HOME");
    std::ofstream(dir / "home") << "not a directory";
    setVariable("HOME", dir / "home");
    const auto failure = saveSettingsFile();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->error, ENOTDIR);
    EXPECT_EQ(failure->path, dir / "home");
    EXPECT_EQ(readFile(dir / "home"), "not a directory");
}

TEST_F(SaveSettingsTest, AFailedWriteFailsAndLeavesTheOldFile) {
    std::ofstream(config) << kOldContents;
    // EXPECT_EXIT runs the statement in a child process, so the 32-byte limit does not touch this
    // process or later tests.
    EXPECT_EXIT(
        {
            const bool limited = limitFileSize(32);
            const auto failure = saveSettingsFile();
            ::_exit(limited && failure && failure->error == EFBIG ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(config), kOldContents);
    EXPECT_EQ(names(configDir), std::vector<std::string>{kConfigFileName});
}

// Two shells saving the same file at once: whoever reads it meanwhile finds
// one whole file or the other, never a mixture or a part.
TEST_F(SaveSettingsTest, ConcurrentSavesNeverLeaveAPartialFile) {
    // A whole file must exist before the reading starts, or a read that finds none would give an
    // empty string and count as mixed.
    ASSERT_EQ(saveSettingsFile(), std::nullopt);
    const std::string first = expected();
    // The second text has 70 characters where the first has "less", so the two differ in length as
    // well as in content and a part of either is noticed.
    Settings.ExternalProgramData.ViewerCmd = std::string(70, 'v');
    const std::string second = expected();
    std::vector<pid_t> savers;
    for (int saver = 0; saver < 2; ++saver) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Both children inherit the long viewer command. The first goes back to "less", the
            // value from SetUp, and so writes `first`; the other writes `second`.
            if (saver == 0) {
                Settings.ExternalProgramData.ViewerCmd = "less";
            }
            bool ok = true;
            for (int round = 0; round < 200; ++round) {
                // saveSettingsFile returns a failure or nothing, hence the negation. After one
                // failure the remaining rounds save no more.
                ok = ok && !saveSettingsFile();
            }
            ::_exit(ok ? 0 : 1);
        }
        savers.push_back(pid);
    }
    int mixed = 0;
    for (int read = 0; read < 2000; ++read) {
        const std::string seen = readFile(config);
        mixed += seen != first && seen != second ? 1 : 0;
    }
    // Both children must have ended before the directory is listed, or a temporary file still in
    // use could appear there.
    for (const pid_t pid : savers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(names(configDir), std::vector<std::string>{kConfigFileName});
}

// A line feed in the path is shown as the visible sign U+240A, so a strange file name cannot break
// the message into more lines.
TEST(SaveFailureTextTest, NamesWhatFailedThePathAndTheSystemsMessage) {
    EXPECT_EQ(
        saveFailureText({"cannot write the configuration file", "/h/a\nb/TAMBRILO.CFG", ENOSPC}),
        "The options could not be saved: cannot write the configuration file, "
        "/h/a\u240Ab/TAMBRILO.CFG, No space left on device.\n"
        "The shell goes on with the options as they are.");
}

// A file system of 64 KiB, filled up.
class FullDiskTest : public SaveSettingsTest {
  protected:
    // Mounting needs privileges that a test run may lack; the test is then skipped instead of
    // failing.
    void SetUp() override {
        SaveSettingsTest::SetUp();
        mountPoint = dir / "small";
        ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a small file system: " << std::strerror(errno);
        }
        // Set after the mount has succeeded, so that TearDown does not try to unmount a plain
        // directory.
        mounted = true;
        useDirectory(mountPoint, true);
        // The old file has to be written before the filler, which takes up the remaining space.
        std::ofstream(config) << kOldContents;
        fill(mountPoint + "/filler");
    }
    // The unmount comes first, while the mount point still exists; the temporary directory around
    // it is removed later, when the fixture is destroyed.
    void TearDown() override {
        if (mounted) {
            ::umount2(mountPoint.c_str(), MNT_DETACH);
        }
        SaveSettingsTest::TearDown();
    }
    static void fill(const std::string& path) {
        std::FILE* filler = std::fopen(path.c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'f');
        // Stops at the first block that is not taken whole. With 64 KiB in all, that is after at
        // most 16 blocks of 4096 bytes.
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        std::fclose(filler);
    }

    std::string mountPoint;
    bool mounted = false;
};

TEST_F(FullDiskTest, FailsAndLeavesTheOldFile) {
    const auto failure = saveSettingsFile();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->error, ENOSPC);
    // The reported path is the configuration file the user knows, whatever file the save was
    // writing at that moment.
    EXPECT_EQ(failure->path, config);
    EXPECT_EQ(readFile(config), kOldContents);
    // Upper case sorts before lower case in byte order, so the configuration file comes before
    // "filler".
    EXPECT_EQ((names(configDir)), (std::vector<std::string>{kConfigFileName, "filler"}));
}

}  // namespace
