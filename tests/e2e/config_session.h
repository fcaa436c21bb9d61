#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "harness/pgp_double_log.h"
#include "shell_session.h"

// Runs of the shell in one test directory, which keeps its TAMBRILO.CFG from
// one run to the next (in HOME/.config/tambrilo, HOME being the test
// directory, unless a test puts one beside the program): a directory for PGP
// (holding the PGP test double as pgp) and one for the keyrings (with both
// keyring files, so that the set-up check stays quiet), PGPPATH naming the
// first and TEMP naming the test directory.
namespace e2e {

class ConfigSession : public ShellSession {
  protected:
    ConfigSession() {
        makeKeyDir("pgpdir");
        std::filesystem::copy_file(harness::pgpDoublePath(), dir.file("pgpdir/pgp"));
        makeKeyDir("keys");
        env = {"PGPPATH=" + path("pgpdir"), "TEMP=" + dir.path().string()};
    }

    // Starts `program` with `args` (say, the shell under another user) and
    // waits until the greeting has gone.
    void startProgram(const std::filesystem::path& program, std::vector<std::string> args) {
        launchProgram(program, std::move(args));
        ASSERT_TRUE(waitForShell());
    }

    // Opens an item of the Options menu by its hot letter and waits for the
    // dialog's title.
    void openOption(char letter, std::string_view title) {
        term->alt('o');
        ASSERT_TRUE(term->waitForText("Video configuration"));  // the menu is open
        term->type(std::string(1, letter));
        ASSERT_TRUE(term->waitForText(title));
    }
    void saveOptions() {
        term->alt('o');
        ASSERT_TRUE(term->waitForText("Save options"));
        term->type("s");
        ASSERT_TRUE(term->waitForTextGone("Save options"));
    }
    // Ends the dialog with `key` and waits until its title has gone.
    void close(harness::Key key, std::string_view title) {
        term->press(key);
        ASSERT_TRUE(term->waitForTextGone(title));
    }
    // Empties the focused input line and types `text`.
    void retype(std::string_view text) {
        term->press(harness::Key::End);
        for (int i = 0; i < 80; ++i) {
            term->press(harness::Key::Backspace);
        }
        term->type(text);
        ASSERT_TRUE(term->waitForText(text));
    }

    // The configuration file in use: beside the program (portable mode) or
    // in the user's configuration directory.
    std::string configFile() const {
        return dir.exists("TAMBRILO.CFG") ? "TAMBRILO.CFG" : ".config/tambrilo/TAMBRILO.CFG";
    }

    // The lines of the configuration file, split at CR LF.
    std::vector<std::string> configLines() const {
        const std::string text = dir.read(configFile());
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        EXPECT_EQ(start, text.size()) << "text after the last line end";
        return lines;
    }
};

}  // namespace e2e
