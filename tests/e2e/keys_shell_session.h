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
        MakeKeyDir("keys");
        std::filesystem::create_directory(dir_.file("work"));
        workDir_ = dir_.file("work");
    }

    std::string WorkDir() const { return Path("work"); }

    // TAMBRILO.CFG for PGP `exeName` in `pgpDir`, keyrings in `keyringDir`.
    void Configure(const std::string& pgpDir, const std::string& keyringDir,
                   const std::string& exeName) const {
        WriteConfig(SettingsFor(pgpDir, keyringDir, exeName));
    }

    // Starts the shell, on the test double unless configured otherwise.
    void Start() {
        if (!dir_.exists(tambrilo::ConfigFileName)) {
            WriteConfig(DoubleSettings());
        }
        ShellSession::Start();
    }

    void Open(std::string_view title) { ASSERT_TRUE(term_->waitForText(title)); }
    void Close(std::string_view title) { ASSERT_TRUE(term_->waitForTextGone(title)); }

    // File/Select, `name` in the name line, then the action's hot letter
    // and the dialog it opens.
    void Action(std::string_view name, char action, std::string_view title) {
        ChooseFile([&] { term_->alt('s'); }, name);
        term_->alt(action);
        Open(title);
    }
    void LeaveFileDialog() {
        term_->press(harness::Key::Esc);
        Close("File Selection");
    }

    // Key/Sign and certify: `userId`'s key signed with `signer`'s.
    void CertifyFromMenu(std::string_view userId, std::string_view signer) {
        term_->alt('k');
        ASSERT_TRUE(term_->waitForText("Sign and certify a key"));  // the menu entry
        term_->type("c");
        Open("UserId who's key is to be signed and certified:");
        term_->type(userId);
        term_->press(harness::Key::Tab);
        term_->type(signer);
        term_->alt('o');
    }

    // The one run of PGP recorded, checked to have run in the keyring directory.
    std::vector<std::string> OnlyRunArgs() const {
        const std::vector<harness::PgpDoubleRun> runs = Runs();
        EXPECT_EQ(runs.size(), 1u);
        if (runs.empty()) {
            return {};
        }
        EXPECT_EQ(runs.back().cwd.value_or(""), KeyDir());
        return runs.back().args;
    }
};

}  // namespace e2e
