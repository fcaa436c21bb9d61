#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/pgp_double_log.h"
#include "harness/terminal.h"
#include "harness/test_dir.h"
#include "settings/config_file.h"
#include "settings/settings.h"

// The shell in a terminal of its own, set up by a TAMBRILO.CFG beside its
// copy: PGP is the test double (or another program of the test directory),
// the keyrings live in keys/ and the shell starts in work/.
namespace e2e {

class KeysShellSession : public ::testing::Test {
  protected:
    KeysShellSession() {
        std::filesystem::create_directory(dir_.file("keys"));
        std::filesystem::create_directory(dir_.file("work"));
        dir_.write("keys/pubring.pgp", "");
        dir_.write("keys/secring.pgp", "");
    }

    std::string Path(std::string_view name) const { return dir_.file(name).string(); }
    std::string KeyDir() const { return Path("keys"); }
    std::string WorkDir() const { return Path("work"); }

    // TAMBRILO.CFG for PGP `exeName` in `pgpDir`, keyrings in `keyringDir`.
    void Configure(const std::string& pgpDir, const std::string& keyringDir,
                   const std::string& exeName) const {
        tambrilo::TSettings settings;
        settings.DirectoryData = {pgpDir, keyringDir, exeName};
        settings.SwapData = {tambrilo::SwapAll, dir_.path().string()};
        tambrilo::WriteSettingsFile(Path(tambrilo::ConfigFileName), settings);
    }

    // Starts the shell on the test double and waits until the greeting has gone.
    void Start() {
        if (!dir_.exists(tambrilo::ConfigFileName)) {
            Configure(dir_.path().string(), KeyDir(), "pgp_double");
        }
        harness::Options options;
        options.workingDir = WorkDir();
        options.env = {"PGP_DOUBLE_LOG=" + Path("pgp.log")};
        options.env.insert(options.env.end(), env_.begin(), env_.end());
        term_ = std::make_unique<harness::Terminal>(dir_.program("tambrilo"),
                                                    std::vector<std::string>{}, options);
        ASSERT_TRUE(term_->waitForText("Alt-X Exit"));
        ASSERT_TRUE(term_->waitForTextGone("About Tambrilo"));
    }

    // Waits for PGP's run to end, then takes the screen back with a key.
    void FinishRun() {
        ASSERT_TRUE(term_->waitForText("Press any key", 20000));
        term_->press(harness::Key::Enter);
        ASSERT_TRUE(term_->waitForText("Alt-X Exit"));
    }
    void Open(std::string_view title) { ASSERT_TRUE(term_->waitForText(title)); }
    void Close(std::string_view title) { ASSERT_TRUE(term_->waitForTextGone(title)); }

    void Quit() {
        term_->alt('x');
        ASSERT_TRUE(term_->waitForExit());
        EXPECT_TRUE(term_->exitedWith(0)) << term_->dump();
        EXPECT_FALSE(term_->altScreen());
        EXPECT_TRUE(term_->echoAndCanonical());
    }

    std::vector<harness::PgpDoubleRun> Runs() const {
        return harness::ReadPgpDoubleLog(Path("pgp.log"));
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

    harness::TestDir dir_;
    std::vector<std::string> env_;
    std::unique_ptr<harness::Terminal> term_;
};

}  // namespace e2e
