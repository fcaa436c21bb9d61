#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/terminal.h"
#include "harness/test_dir.h"

// Runs of the shell in one test directory, which keeps its TAMBRILO.CFG from
// one run to the next: a directory for PGP and one for the keyrings (with
// both keyring files, so that the set-up check stays quiet), PGPPATH naming
// the first and TEMP naming the test directory.
namespace e2e {

class ConfigSession : public ::testing::Test {
  protected:
    ConfigSession() {
        for (const std::string& name : {std::string("pgpdir"), std::string("keys")}) {
            std::filesystem::create_directory(dir_.file(name));
            dir_.write(name + "/pubring.pgp", "");
            dir_.write(name + "/secring.pgp", "");
        }
    }

    std::string Path(std::string_view name) const { return dir_.file(name).string(); }

    harness::Options ShellOptions() const {
        harness::Options options;
        options.workingDir = dir_.path();
        options.env = {"PGPPATH=" + Path("pgpdir"), "TEMP=" + dir_.path().string(),
                       "PGP_DOUBLE_LOG=" + Path("pgp.log")};
        options.env.insert(options.env.end(), extraEnv_.begin(), extraEnv_.end());
        return options;
    }

    // Starts the shell and waits until the greeting has gone.
    void Start() { StartProgram(dir_.program("tambrilo"), {}); }
    void StartProgram(const std::filesystem::path& program, std::vector<std::string> args) {
        term_ = std::make_unique<harness::Terminal>(program, std::move(args), ShellOptions());
        ASSERT_TRUE(term_->waitForText("Alt-X Exit"));
        ASSERT_TRUE(term_->waitForTextGone("About Tambrilo"));
    }

    // Opens an item of the Options menu by its hot letter and waits for the
    // dialog's title.
    void OpenOption(char letter, std::string_view title) {
        term_->alt('o');
        ASSERT_TRUE(term_->waitForText("Video configuration"));  // the menu is open
        term_->type(std::string(1, letter));
        ASSERT_TRUE(term_->waitForText(title));
    }
    void SaveOptions() {
        term_->alt('o');
        ASSERT_TRUE(term_->waitForText("Save options"));
        term_->type("s");
        ASSERT_TRUE(term_->waitForTextGone("Save options"));
    }
    // Ends the dialog with `key` and waits until its title has gone.
    void Close(harness::Key key, std::string_view title) {
        term_->press(key);
        ASSERT_TRUE(term_->waitForTextGone(title));
    }
    // Empties the focused input line and types `text`.
    void Retype(std::string_view text) {
        term_->press(harness::Key::End);
        for (int i = 0; i < 80; ++i) {
            term_->press(harness::Key::Backspace);
        }
        term_->type(text);
        ASSERT_TRUE(term_->waitForText(text));
    }
    void Quit() {
        term_->alt('x');
        ASSERT_TRUE(term_->waitForExit());
        EXPECT_TRUE(term_->exitedWith(0)) << term_->dump();
        ExpectTerminalRestored();
    }
    void ExpectTerminalRestored() {
        EXPECT_FALSE(term_->altScreen()) << term_->dump();
        EXPECT_TRUE(term_->echoAndCanonical());
        EXPECT_TRUE(term_->cursorVisible());
    }

    // The lines of the configuration file, split at CR LF.
    std::vector<std::string> ConfigLines() const {
        const std::string text = dir_.read("TAMBRILO.CFG");
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        EXPECT_EQ(start, text.size()) << "text after the last line end";
        return lines;
    }

    harness::TestDir dir_;
    std::vector<std::string> extraEnv_;  // "NAME=VALUE", replacing the above
    std::unique_ptr<harness::Terminal> term_;
};

}  // namespace e2e
