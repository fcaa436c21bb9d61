#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "harness/terminal.h"
#include "harness/test_dir.h"

// The real shell in a pseudo-terminal, started from a test directory of its
// own with a configuration file written beside the copy of the program.

namespace shelle2e {

inline constexpr const char* MenuBarText = "≡   File  Key  Options";
inline constexpr const char* AboutTitle = "About Tambrilo";

// The settings lines of TAMBRILO.CFG that the tests set.
struct Config {
    std::string pgpDir;
    std::string keyringDir;
    std::string swapDir;
    std::string swapMode = "ALL";
    std::string pgpExeName = "pgp_double";
    std::string viewer;
    std::string editor;
    std::string messageEditor;
    std::string display = "COLOR";
};

// The 24 lines of the file, each ended by CR LF.
inline std::string ConfigText(const Config& c) {
    std::vector<std::string> lines(24);
    lines[0] = "# Begin of configuration file for and created by Tambrilo 0.99\xE1 on 1-6-2024.";
    lines[1] = c.pgpDir;
    lines[2] = c.keyringDir;
    lines[3] = c.swapDir;
    lines[4] = c.swapMode;
    lines[5] = c.pgpExeName;
    lines[10] = c.viewer;
    lines[11] = c.editor;
    lines[12] = c.messageEditor;
    lines[22] = c.display;
    lines[23] = "# End of configuration file, blank lines are intended for future enhancements.";
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

class ShellTest : public ::testing::Test {
  protected:
    // PGP (the test double) in the test directory, the keyrings in keys/.
    Config SetUpConfig(bool keyrings = true) {
        Config c;
        c.pgpDir = dir_.path().string();
        c.keyringDir = keyDir();
        c.swapDir = dir_.path().string();
        std::filesystem::create_directories(keyDir());
        if (keyrings) {
            for (const char* ring : {"/pubring.pgp", "/secring.pgp"})
                std::ofstream(keyDir() + ring) << "ring";
        }
        return c;
    }
    void WriteConfig(const Config& c) { dir_.write("TAMBRILO.CFG", ConfigText(c)); }
    std::string keyDir() const { return (dir_.path() / "keys").string(); }
    std::string log() const { return (dir_.path() / "double.log").string(); }

    void Start(harness::Options options = {}) {
        if (options.workingDir.empty())
            options.workingDir = dir_.path();
        options.env.push_back("PGP_DOUBLE_LOG=" + log());
        term_ = std::make_unique<harness::Terminal>(dir_.program("tambrilo"),
                                                    std::vector<std::string>{}, options);
    }
    // Waits for the greeting to come and go: the menu bar and an empty desktop.
    ::testing::AssertionResult WaitForShell() {
        if (auto r = term_->waitForText(AboutTitle); !r)
            return r;
        if (auto r = term_->waitForTextGone(AboutTitle); !r)
            return r;
        return term_->waitForText(MenuBarText);
    }
    void ExpectRestored() {
        EXPECT_FALSE(term_->altScreen()) << term_->dump();
        EXPECT_TRUE(term_->echoAndCanonical());
        EXPECT_TRUE(term_->cursorVisible());
    }
    std::string CurrentDirOfShell() const {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(term_->pid()) + "/cwd",
                                             error)
            .string();
    }

    harness::TestDir dir_;
    std::unique_ptr<harness::Terminal> term_;
};

}  // namespace shelle2e
