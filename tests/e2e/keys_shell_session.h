#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "settings/config_file.h"
#include "shell_session.h"

// The shell set up for the key and file commands: PGP is the test double
// (or another program of the test directory), the keyrings live in keys/ and
// the shell starts in work/.
namespace e2e {

class KeysShellSession : public ShellSession {
  protected:
    KeysShellSession() {
        makeKeyDir("keys");
        std::filesystem::create_directory(dir.file("work"));
        workDir = dir.file("work");
    }

    std::string workPath() const { return path("work"); }

    // TAMBRILO.CFG for PGP `exeName` in `pgpDir`, keyrings in `keyringDir`.
    void configure(const std::string& pgpDir, const std::string& keyringDir,
                   const std::string& exeName) const {
        writeConfig(settingsFor(pgpDir, keyringDir, exeName));
    }

    // Starts the shell, on the test double unless configured otherwise.
    void startShell() {
        if (!dir.exists(tambrilo::kConfigFileName)) {
            writeConfig(doubleSettings());
        }
        ShellSession::start();
    }

    void waitForDialog(std::string_view title) { ASSERT_TRUE(term->waitForText(title)); }
    void close(std::string_view title) { ASSERT_TRUE(term->waitForTextGone(title)); }

    // File/Select, `name` in the name line, then the action's hot letter
    // and the dialog it opens.
    void action(std::string_view name, char action, std::string_view title) {
        chooseFile([&] { term->alt('s'); }, name);
        term->alt(action);
        waitForDialog(title);
    }
    void leaveFileDialog() {
        term->press(harness::Key::Esc);
        close("File Selection");
    }

    // Key/Sign and certify: `userId`'s key signed with `signer`'s.
    void certifyFromMenu(std::string_view userId, std::string_view signer) {
        term->alt('k');
        ASSERT_TRUE(term->waitForText("Sign and certify a key"));  // the menu entry
        term->type("c");
        waitForDialog("UserId who's key is to be signed and certified:");
        term->type(userId);
        term->press(harness::Key::Tab);
        term->type(signer);
        term->alt('o');
    }

    // The one run of PGP recorded, checked to have run in the keyring directory.
    std::vector<std::string> onlyRunArgs() const {
        const std::vector<harness::PgpDoubleRun> runs = pgpRuns();
        EXPECT_EQ(runs.size(), 1u);
        if (runs.empty()) {
            return {};
        }
        EXPECT_EQ(runs.back().cwd.value_or(""), keyDir());
        return runs.back().args;
    }
};

}  // namespace e2e
