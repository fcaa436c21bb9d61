#include "shell_session.h"

#include "settings/config_file.h"

namespace e2e {

ShellSession::ShellSession() : workDir_(dir_.path()) {}

void ShellSession::MakeKeyDir(std::string_view name, bool withKeyrings) const {
    std::filesystem::create_directories(dir_.file(name));
    if (withKeyrings) {
        for (const char* ring : {"/pubring.pgp", "/secring.pgp"}) {
            dir_.write(std::string(name) + ring, "");
        }
    }
}

tambrilo::TSettings ShellSession::SettingsFor(const std::string& pgpDir,
                                              const std::string& keyringDir,
                                              const std::string& exeName) const {
    tambrilo::TSettings settings;
    settings.DirectoryData = {pgpDir, keyringDir, exeName};
    settings.SwapData = {tambrilo::SwapAll, dir_.path().string()};
    return settings;
}

void ShellSession::WriteConfig(const tambrilo::TSettings& settings) const {
    tambrilo::WriteSettingsFile(Path(tambrilo::ConfigFileName), settings);
}

void ShellSession::ConfigureDouble(bool withKeyrings) const {
    MakeKeyDir("keys", withKeyrings);
    WriteConfig(DoubleSettings());
}

void ShellSession::Launch(harness::Options options) {
    LaunchProgram(dir_.program("tambrilo"), {}, std::move(options));
}

void ShellSession::LaunchProgram(const std::filesystem::path& program,
                                 std::vector<std::string> args, harness::Options options) {
    if (options.workingDir.empty()) {
        options.workingDir = workDir_;
    }
    std::vector<std::string> env = {"PGP_DOUBLE_LOG=" + LogPath()};
    env.insert(env.end(), env_.begin(), env_.end());
    env.insert(env.end(), options.env.begin(), options.env.end());
    options.env = std::move(env);
    term_ = std::make_unique<harness::Terminal>(program, std::move(args), std::move(options));
}

::testing::AssertionResult ShellSession::WaitForShell() {
    if (auto shown = term_->waitForText(AboutTitle); !shown) {
        return shown;
    }
    if (auto gone = term_->waitForTextGone(AboutTitle); !gone) {
        return gone;
    }
    return term_->waitForText(MenuBarText);
}

void ShellSession::ChooseFile(const std::function<void()>& open, std::string_view name) {
    open();
    ASSERT_TRUE(term_->waitForText("File Selection"));
    term_->press(harness::Key::End);
    for (int i = 0; i < 3; ++i) {  // the "*.*" the dialog starts with
        term_->press(harness::Key::Backspace);
    }
    term_->type(name);
    ASSERT_TRUE(term_->waitForText(name));
}

void ShellSession::FinishRun() {
    ASSERT_TRUE(term_->waitForText("Press any key", 20000));
    term_->press(harness::Key::Enter);
    ASSERT_TRUE(term_->waitForText("Alt-X Exit"));
}

void ShellSession::Quit() {
    term_->alt('x');
    ASSERT_TRUE(term_->waitForExit());
    EXPECT_TRUE(term_->exitedWith(0)) << term_->dump();
    ExpectRestored();
}

void ShellSession::ExpectRestored() {
    EXPECT_FALSE(term_->altScreen()) << term_->dump();
    EXPECT_TRUE(term_->echoAndCanonical());
    EXPECT_TRUE(term_->cursorVisible());
}

std::vector<harness::PgpDoubleRun> ShellSession::Runs() const {
    return harness::ReadPgpDoubleLog(LogPath());
}

}  // namespace e2e
