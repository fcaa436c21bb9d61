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

inline constexpr const char* MenuBarText = "≡   File  Key  Options";
inline constexpr const char* AboutTitle = "About Tambrilo";

class ShellSession : public ::testing::Test {
  protected:
    ShellSession();

    std::string Path(std::string_view name) const { return dir_.file(name).string(); }
    std::string KeyDir() const { return Path("keys"); }
    // The file the test double writes its records to.
    std::string LogPath() const { return Path("pgp.log"); }

    // Makes directory `name` of the test, with empty keyring files in it
    // unless `withKeyrings` is false.
    void MakeKeyDir(std::string_view name, bool withKeyrings = true) const;
    // Settings for PGP `exeName` in `pgpDir` with the keyrings in
    // `keyringDir`, swapping everything into the test directory.
    tambrilo::TSettings SettingsFor(const std::string& pgpDir, const std::string& keyringDir,
                                    const std::string& exeName) const;
    // Writes TAMBRILO.CFG beside the shell.
    void WriteConfig(const tambrilo::TSettings& settings) const;
    // PGP the test double of the test directory, the keyrings in keys/.
    tambrilo::TSettings DoubleSettings() const {
        return SettingsFor(dir_.path().string(), KeyDir(), "pgp_double");
    }
    // The usual set-up: DoubleSettings() written, keys/ made with empty
    // keyring files (or none).
    void ConfigureDouble(bool withKeyrings = true) const;

    // Starts the shell (or `program` with `args`) in workDir_ unless
    // `options` names a directory, with PGP_DOUBLE_LOG naming LogPath(), then
    // env_, then the options' own entries; returns at once.
    void Launch(harness::Options options = {});
    void LaunchProgram(const std::filesystem::path& program, std::vector<std::string> args,
                       harness::Options options = {});
    // Waits for the greeting to come and go, leaving the menu bar and desktop.
    ::testing::AssertionResult WaitForShell();
    void Start() {
        Launch();
        ASSERT_TRUE(WaitForShell());
    }

    // Opens the file dialog with `open` and puts `name` into its name line
    // in place of the wildcard.
    void ChooseFile(const std::function<void()>& open, std::string_view name);
    // Waits for PGP's run to end, then takes the screen back with a key.
    void FinishRun();
    // Alt-X: the shell ends with 0 and leaves the terminal as it found it.
    void Quit();
    void ExpectRestored();

    std::vector<harness::PgpDoubleRun> Runs() const;

    harness::TestDir dir_;
    std::filesystem::path workDir_;  // where the shell starts: the test directory at first
    std::vector<std::string> env_;   // "NAME=VALUE", added to the shell's environment
    std::unique_ptr<harness::Terminal> term_;
};

}  // namespace e2e
