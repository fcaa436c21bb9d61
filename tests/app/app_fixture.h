#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/shell_app.h"
#include "app/shell_commands.h"
#include "app/splash_pause.h"
#include "app/start_up.h"
#include "files/file_commands.h"
#include "harness/dialog_records.h"
#include "harness/headless_shell.h"
#include "keys/key_commands.h"
#include "os/plain_console.h"
#include "run/screen_handover.h"
#include "run/shell_programs.h"
#include "settings/directory_dialog.h"
#include "settings/external_programs_dialog.h"
#include "settings/save_options.h"
#include "settings/settings.h"
#include "settings/swap_dialog.h"
#include "settings/video_dialog.h"
#include "ui/dialog.h"
#include "ui/memory_backend.h"
#include "ui/static_text.h"
#include "util/temp_dir.h"

// The shell's application headless: fresh settings whose every directory lies
// in a temporary directory of the test, no PGPPATH or TEMP, a plain console
// and a child starter that only record, and a splash that does not wait.

namespace apptest {

using testing_support::currentDir;

// Records what the runner writes and how often it waits for a key.
class RecordingConsole : public os::PlainConsole {
  public:
    void clear() override {}
    void writeLine(std::string_view text) override { lines.emplace_back(text); }
    void waitKey() override { ++keys; }
    void flushKeyboard() override {}

    std::vector<std::string> lines;
    int keys = 0;
};

class AppTest : public ::testing::Test, protected testing_support::RecordedChildStarts {
  protected:
    void SetUp() override {
        savedDir_ = currentDir();
        tambrilo::setRunnerConsole(&console);
        tambrilo::setSplashSleeper([this](std::chrono::milliseconds ms) { sleeps.push_back(ms); });
    }
    void TearDown() override {
        tambrilo::setSplashSleeper({});
        tambrilo::setRunnerConsole(nullptr);
        if (chdir(savedDir_.c_str()) != 0) {
            ADD_FAILURE() << "cannot go back to " << savedDir_;
        }
    }

    // Settings of a set-up shell: PGP and the keyrings in directories of the test.
    void configureDirectories() {
        tambrilo::Settings.DirectoryData = {dir / "pgp", dir / "keys", "pgp"};
        tambrilo::Settings.SwapData = {tambrilo::SwapAll, dir.path()};
        std::filesystem::create_directories(dir / "pgp");
        std::filesystem::create_directories(dir / "keys");
    }

    testing_support::TempDir dir;
    RecordingConsole console;
    std::vector<std::chrono::milliseconds> sleeps;

  private:
    testing_support::FreshSettings fresh_{dir.path() + "/"};
    testing_support::DialogRecords dialogRecords_;
    testing_support::FreshRecords<tambrilo::StartingUp> startingUp_;
    std::string savedDir_;
};

using EntryPoint = void (*)(ui::Application&);

// The name a test gives the entry point `function` of a subsystem, "(none)"
// for a function that is none of them.
inline std::string entryPointName(EntryPoint function) {
    using namespace tambrilo;
    static const std::pair<EntryPoint, const char*> kNames[] = {
        {ShowAbout, "ShowAbout"},
        {FileSelection, "FileSelection"},
        {selectKeyFile, "selectKeyFile"},
        {ChangeDir, "ChangeDir"},
        {DosShell, "DosShell"},
        {editMessage, "editMessage"},
        {removeKey, "removeKey"},
        {switchKey, "switchKey"},
        {viewFingerprint, "viewFingerprint"},
        {viewKeyring, "viewKeyring"},
        {editUserId, "editUserId"},
        {editTrust, "editTrust"},
        {signKey, "signKey"},
        {extractKey, "extractKey"},
        {GenerateKeyPair, "GenerateKeyPair"},
        {DirectorySetup, "DirectorySetup"},
        {SwappingOptions, "SwappingOptions"},
        {ExternalPrograms, "ExternalPrograms"},
        {VideoConfiguration, "VideoConfiguration"},
        {SaveSettings, "SaveSettings"},
    };
    for (const auto& [known, name] : kNames) {
        if (known == function) {
            return name;
        }
    }
    return "(none)";
}

// The name of the entry point that a table's action calls: the function it
// holds, so that the record shows which function a command really reaches.
inline std::string entryPointName(const std::function<void(ui::Application&)>& action) {
    const EntryPoint* function = action.target<EntryPoint>();
    return function != nullptr ? entryPointName(*function) : "(not a function)";
}

// The shell's command table with every entry point replaced by a record of
// its name, except those named in `passThrough`, which also run for real.
inline tambrilo::CommandTable recordingCommands(std::vector<std::string>& calls,
                                                const std::set<std::string>& passThrough = {}) {
    tambrilo::CommandTable table = tambrilo::shellCommands();
    for (tambrilo::CommandEntry& entry : table) {
        const std::string name = entryPointName(entry.action);
        entry.action = [&calls, real = entry.action, name,
                        runs = passThrough.count(name) != 0](ui::Application& app) {
            calls.push_back(name);
            if (runs) {
                real(app);
            }
        };
    }
    return table;
}

// The application on a recording table: `calls` lists the entry points reached.
class RecordingApp {
  public:
    explicit RecordingApp(ui::Backend& backend, const std::set<std::string>& passThrough = {})
        : app(backend, 3, recordingCommands(calls, passThrough)) {}

    std::vector<std::string> calls;
    tambrilo::TShellApp app;
};

// The dialog on top of the desktop, or nullptr.
inline ui::Dialog* topDialog(const ui::Application& app) {
    const auto& kids = app.desktop()->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (auto* dialog = dynamic_cast<ui::Dialog*>(*it)) {
            return dialog;
        }
    }
    return nullptr;
}

// The title and the texts of the static texts of a dialog, "Title: text|text".
inline std::string describe(const ui::Dialog& dialog) {
    std::string out = dialog.title() + ":";
    for (const ui::View* v : dialog.children()) {
        if (const auto* text = dynamic_cast<const ui::StaticText*>(v)) {
            out += " [" + text->text() + "]";
        }
    }
    return out;
}

}  // namespace apptest
