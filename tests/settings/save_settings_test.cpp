#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
#include "settings/settings.h"
#include "settings/settings_fixture.h"
#include "util/temp_dir.h"
#include "util/unprivileged.h"

namespace {

using namespace tambrilo;
namespace fs = std::filesystem;

const std::string OldContents = "# old\r\n/old\r\n";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Lets files grow to `bytes` only: a longer write fails instead of raising SIGXFSZ.
bool LimitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = bytes;
    limit.rlim_max = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

class SaveSettingsTest : public testing_support::SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        ASSERT_FALSE(dir_.path().empty());
        UseDirectory(dir_.path());
        Settings.DirectoryData = {"/pgp", "", ""};
        Settings.SwapData = {SwapEms, "/swap"};
        Settings.ExternalProgramData = {"less", "", "mutt"};
        Settings.DisplayType = DisplayLcd;
    }
    void UseDirectory(const std::string& dir) {
        configDir_ = dir;
        config_ = dir + "/" + ConfigFileName;
        SetShellDirForTesting(dir + "/");
    }
    std::string Expected() const { return FormatSettings(Settings, DateStamp()); }

    testing_support::TempDir dir_;
    std::string configDir_;
    std::string config_;
};

TEST_F(SaveSettingsTest, WritesTheFileThatLoadReadsBack) {
    SaveSettingsFile();
    EXPECT_EQ(ReadFile(config_), Expected());
    const TSettings saved = Settings;
    Settings = TSettings{};
    EXPECT_EQ(LoadSettings(DisplayColor), DisplayLcd);
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/pgp");
    EXPECT_EQ(Settings.DirectoryData.PgpExeName, "pgp");
    EXPECT_EQ(Settings.SwapData.SwapMode, SwapEms);
    EXPECT_EQ(Settings.ExternalProgramData.MessageEditorCmd, "mutt");
    EXPECT_EQ(Names(configDir_), std::vector<std::string>{ConfigFileName});
}

TEST_F(SaveSettingsTest, ReplacesTheOldFileKeepingItsMode) {
    std::ofstream(config_) << OldContents << std::string(5000, 'x');
    ASSERT_EQ(::chmod(config_.c_str(), 0640), 0);
    SaveSettingsFile();
    EXPECT_EQ(ReadFile(config_), Expected());
    EXPECT_EQ(ModeOf(config_), 0640U);
    EXPECT_EQ(Names(configDir_), std::vector<std::string>{ConfigFileName});
}

TEST_F(SaveSettingsTest, ANewFileGetsTheUsualMode) {
    const mode_t old = ::umask(027);
    SaveSettingsFile();
    ::umask(old);
    EXPECT_EQ(ModeOf(config_), 0640U);
}

TEST_F(SaveSettingsTest, FollowsASymbolicLinkAndKeepsIt) {
    ASSERT_EQ(::mkdir((dir_ / "real").c_str(), 0755), 0);
    std::ofstream(dir_ / "real/target.cfg") << OldContents;
    ASSERT_EQ(::symlink("real/target.cfg", config_.c_str()), 0);
    SaveSettingsFile();
    EXPECT_TRUE(fs::is_symlink(config_));
    EXPECT_EQ(ReadFile(dir_ / "real/target.cfg"), Expected());
    EXPECT_EQ(Names(dir_ / "real"), std::vector<std::string>{"target.cfg"});
}

TEST_F(SaveSettingsTest, AReadOnlyFileFailsWithError5AndStaysWhole) {
    std::ofstream(config_) << OldContents;
    ASSERT_EQ(::chmod(config_.c_str(), 0444), 0);
    // The directory itself is writable: only the file is protected.
    ASSERT_TRUE(testing_support::GiveToUnprivileged(configDir_));
    EXPECT_EXIT(
        {
            if (testing_support::DropPrivileges()) {
                SaveSettingsFile();
            }
        },
        testing::ExitedWithCode(5), "^Runtime error 5: .*TAMBRILO\\.CFG, Permission denied\n$");
    EXPECT_EQ(ReadFile(config_), OldContents);
    EXPECT_EQ(Names(configDir_), std::vector<std::string>{ConfigFileName});
}

TEST_F(SaveSettingsTest, AReadOnlyDirectoryFailsWithError5) {
    ASSERT_EQ(::chmod(configDir_.c_str(), 0555), 0);
    EXPECT_EXIT(
        {
            if (testing_support::DropPrivileges()) {
                SaveSettingsFile();
            }
        },
        testing::ExitedWithCode(5), "^Runtime error 5: .*TAMBRILO\\.CFG, Permission denied\n$");
    EXPECT_TRUE(Names(configDir_).empty());
}

TEST_F(SaveSettingsTest, AFailedWriteFailsWithError101AndLeavesTheOldFile) {
    std::ofstream(config_) << OldContents;
    EXPECT_EXIT(
        {
            // The limit holds for the captured report too: it shows its first 32 bytes.
            if (LimitFileSize(32)) {
                SaveSettingsFile();
            }
        },
        testing::ExitedWithCode(101), "^Runtime error 101: cannot write");
    EXPECT_EQ(ReadFile(config_), OldContents);
    EXPECT_EQ(Names(configDir_), std::vector<std::string>{ConfigFileName});
}

// A file system of 64 KiB, filled up.
class FullDiskTest : public SaveSettingsTest {
  protected:
    void SetUp() override {
        SaveSettingsTest::SetUp();
        mountPoint_ = dir_ / "small";
        ASSERT_EQ(::mkdir(mountPoint_.c_str(), 0755), 0);
        if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a small file system: " << std::strerror(errno);
        }
        mounted_ = true;
        UseDirectory(mountPoint_);
        std::ofstream(config_) << OldContents;
        Fill(mountPoint_ + "/filler");
    }
    void TearDown() override {
        if (mounted_) {
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
        }
        SaveSettingsTest::TearDown();
    }
    static void Fill(const std::string& path) {
        std::FILE* filler = std::fopen(path.c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        std::fclose(filler);
    }

    std::string mountPoint_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, FailsWithError101AndLeavesTheOldFile) {
    EXPECT_EXIT(SaveSettingsFile(), testing::ExitedWithCode(101),
                "^Runtime error 101: .*TAMBRILO\\.CFG, No space left on device\n$");
    EXPECT_EQ(ReadFile(config_), OldContents);
    EXPECT_EQ((Names(configDir_)), (std::vector<std::string>{ConfigFileName, "filler"}));
}

}  // namespace
