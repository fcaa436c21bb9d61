#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/pgp_double_log.h"
#include "harness/terminal.h"
#include "harness/test_dir.h"
#include "settings/settings.h"

// The real shell in a pseudo-terminal, started from a test directory of its
// own: the configuration file written beside the copy of the program in the
// shell's own format, the greeting waited out, PGP's runs answered and the
// records of the PGP test double read back.
namespace e2e {

inline constexpr const char* kMenuBarText = "≡   File  Key  Options";
inline constexpr const char* kAboutTitle = "About Tambrilo";

class ShellSession : public ::testing::Test {
  protected:
    ShellSession();

    std::string path(std::string_view name) const { return dir.file(name).string(); }
    std::string keyDir() const { return path("keys"); }
    // The file the test double writes its records to.
    std::string logPath() const { return path("pgp.log"); }

    // Makes directory `name` of the test, with empty keyring files in it
    // unless `withKeyrings` is false.
    void makeKeyDir(std::string_view name, bool withKeyrings = true) const;
    // Settings for PGP `exeName` in `pgpDir` with the keyrings in
    // `keyringDir`, swapping everything into the test directory.
    tambrilo::TSettings settingsFor(const std::string& pgpDir, const std::string& keyringDir,
                                    const std::string& exeName) const;
    // Writes TAMBRILO.CFG beside the shell.
    void writeConfig(const tambrilo::TSettings& settings) const;
    // PGP the test double of the test directory, the keyrings in keys/.
    tambrilo::TSettings doubleSettings() const {
        return settingsFor(dir.path().string(), keyDir(), "pgp_double");
    }
    // The usual set-up: doubleSettings() written, keys/ made with empty
    // keyring files (or none).
    void configureDouble(bool withKeyrings = true) const;

    // Starts the shell (or `program` with `args`) in workDir_ unless
    // `options` names a directory, with PGP_DOUBLE_LOG naming logPath(), then
    // env_, then the options' own entries; returns at once.
    void launch(harness::Options options = {});
    void launchProgram(const std::filesystem::path& program, std::vector<std::string> args,
                       harness::Options options = {});
    // Waits for the greeting to come and go, leaving the menu bar and desktop.
    ::testing::AssertionResult waitForShell();
    void start() {
        launch();
        ASSERT_TRUE(waitForShell());
    }

    // Opens the file dialog with `open` and puts `name` into its name line
    // in place of the wildcard.
    void chooseFile(const std::function<void()>& open, std::string_view name);
    // Waits for PGP's run to end, then takes the screen back with a key.
    void finishRun();
    // Alt-X: the shell ends with 0 and leaves the terminal as it found it.
    void quit();
    void expectRestored();

    std::vector<harness::PgpDoubleRun> pgpRuns() const;

    harness::TestDir dir;
    std::filesystem::path workDir;  // where the shell starts: the test directory at first
    std::vector<std::string> env;   // "NAME=VALUE", added to the shell's environment
    std::unique_ptr<harness::Terminal> term;
};

}  // namespace e2e
