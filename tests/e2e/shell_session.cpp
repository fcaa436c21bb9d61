/*
 * Prepares a test directory, runs the program from it in a pseudo-terminal and drives it by keys
 * and screen text. Directories and configuration must be written first, since launch starts the
 * program at once; waitForShell then sees the greeting out. After that the helpers work on the
 * shared `term`, which is null until the first launch. The double's records travel through a log
 * file whose name is passed in the environment, and pgpRuns reads it back.
 */
#include "shell_session.h"

#include "settings/config_file.h"

namespace e2e {

// `dir` is declared before `workDir` in the class and so is already constructed when its path is
// taken here.
ShellSession::ShellSession() : workDir(dir.path()) {}

// create_directories accepts a directory that already exists, so a test may call this again for a
// second start.
void ShellSession::makeKeyDir(std::string_view name, bool withKeyrings) const {
    std::filesystem::create_directories(dir.file(name));
    if (withKeyrings) {
        for (const char* ring : {"/pubring.pgp", "/secring.pgp"}) {
            dir.write(std::string(name) + ring, "");
        }
    }
}

tambrilo::TSettings ShellSession::settingsFor(const std::string& pgpDir,
                                              const std::string& keyringDir,
                                              const std::string& exeName) const {
    tambrilo::TSettings settings;
    settings.DirectoryData = {pgpDir, keyringDir, exeName};
    settings.SwapData = {tambrilo::SwapAll, dir.path().string()};
    return settings;
}

void ShellSession::writeConfig(const tambrilo::TSettings& settings) const {
    tambrilo::writeSettingsFile(path(tambrilo::kConfigFileName), settings);
}

void ShellSession::configureDouble(bool withKeyrings) const {
    makeKeyDir("keys", withKeyrings);
    writeConfig(doubleSettings());
}

void ShellSession::launch(harness::Options options) {
    launchProgram(dir.program("tambrilo"), {}, std::move(options));
}

void ShellSession::launchProgram(const std::filesystem::path& program,
                                 std::vector<std::string> args, harness::Options options) {
    if (options.workingDir.empty()) {
        options.workingDir = workDir;
    }
    std::vector<std::string> environment = {"PGP_DOUBLE_LOG=" + logPath()};
    environment.insert(environment.end(), env.begin(), env.end());
    environment.insert(environment.end(), options.env.begin(), options.env.end());
    options.env = std::move(environment);
    // Assigning a new Terminal destroys the one before it, so a test can launch several times, but
    // whatever it still wants to check on the old one must come first.
    term = std::make_unique<harness::Terminal>(program, std::move(args), std::move(options));
}

::testing::AssertionResult ShellSession::waitForShell() {
    if (auto shown = term->waitForText(kAboutTitle); !shown) {
        return shown;
    }
    // The menu bar is drawn while the greeting is still up, so waiting for the bar alone would
    // return too early; the title has to come and go first.
    if (auto gone = term->waitForTextGone(kAboutTitle); !gone) {
        return gone;
    }
    return term->waitForText(kMenuBarText);
}

// A failed ASSERT here leaves only this helper, not the calling test, which carries on with its
// next statement.
void ShellSession::chooseFile(const std::function<void()>& open, std::string_view name) {
    open();
    ASSERT_TRUE(term->waitForText("File Selection"));
    term->press(harness::Key::End);
    for (int i = 0; i < 3; ++i) {  // the "*.*" the dialog starts with
        term->press(harness::Key::Backspace);
    }
    term->type(name);
    ASSERT_TRUE(term->waitForText(name));
}

void ShellSession::finishRun() {
    ASSERT_TRUE(term->waitForText("Press any key", 20000));
    term->press(harness::Key::Enter);
    // The status line's text shows that the shell has drawn its own screen again, so the next keys
    // go to it and not to the prompt.
    ASSERT_TRUE(term->waitForText("Alt-X Exit"));
}

// The terminal's state is examined only after the exit, because the shell restores it on its way
// out.
void ShellSession::quit() {
    term->alt('x');
    ASSERT_TRUE(term->waitForExit());
    EXPECT_TRUE(term->exitedWith(0)) << term->dump();
    expectRestored();
}

void ShellSession::expectRestored() {
    EXPECT_FALSE(term->altScreen()) << term->dump();
    EXPECT_TRUE(term->echoAndCanonical());
    EXPECT_TRUE(term->cursorVisible());
}

std::vector<harness::PgpDoubleRun> ShellSession::pgpRuns() const {
    return harness::readPgpDoubleLog(logPath());
}

}  // namespace e2e
