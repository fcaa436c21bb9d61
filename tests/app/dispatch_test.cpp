// The application's command table: which method each command reaches, the
// hot keys and menu items that send them, and commands it leaves alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app_fixture.h"
#include "ui/keys.h"

namespace {

using apptest::AppTest;
using apptest::RecordingApp;
using namespace tambrilo;
namespace kb = ui::kb;

struct DispatchCase {
    ui::Command command;
    const char* call;
};

const DispatchCase DispatchTable[] = {
    {cmAbout, "ShowAbout"},
    {cmSelectFile, "FileSelection"},
    {cmChangeDir, "ChangeDir"},
    {cmMessageEditor, "editMessage"},
    {cmDosShell, "DosShell"},
    {cmAddKey, "selectKeyFile"},
    {cmRemoveKey, "removeKey"},
    {cmSwitchKey, "switchKey"},
    {cmFingerprint, "viewFingerprint"},
    {cmViewKeyring, "viewKeyring"},
    {cmEditUserId, "editUserId"},
    {cmEditTrust, "editTrust"},
    {cmExtractKey, "extractKey"},
    {cmGenerateKey, "GenerateKeyPair"},
    {cmSignKey, "signKey"},
    {cmDirectories, "DirectorySetup"},
    {cmSwapping, "SwappingOptions"},
    {cmExternalPrograms, "ExternalPrograms"},
    {cmVideoConfig, "VideoConfiguration"},
    {cmSaveOptions, "SaveSettings"},
};

class Dispatch : public AppTest {
  protected:
    // The calls the application makes for the scripted events, up to the end.
    std::vector<std::string> Run(const std::function<void(ui::MemoryBackend&)>& script) {
        ui::MemoryBackend backend;
        RecordingApp recording(backend);
        tambrilo::TShellApp& app = recording.app;
        script(backend);
        app.run();
        return recording.calls;
    }
};

TEST_F(Dispatch, EachCommandCallsItsMethodOnceAndIsCleared) {
    for (const DispatchCase& c : DispatchTable) {
        const auto calls = Run([&](ui::MemoryBackend& b) { b.pushCommand(c.command); });
        EXPECT_EQ(calls, std::vector<std::string>{c.call}) << "command " << c.command;
    }
}

TEST_F(Dispatch, CommandsOutsideTheTableAreLeftInTheEvent) {
    // Buttons of the file-selection dialog, a dialog's own commands, an unknown code.
    for (const ui::Command command : {cmEncrypt, cmDecrypt, cmViewFile, cmEditFile, cmOK, cmCancel,
                                      ui::Command{107}, ui::Command{999}}) {
        ui::MemoryBackend backend;
        RecordingApp recording(backend);
        ui::Event event = ui::Event::commandEvent(command);
        recording.app.handleEvent(event);
        EXPECT_EQ(event.type, ui::EventType::Command) << "command " << command;
        EXPECT_EQ(event.command, command);
        EXPECT_TRUE(recording.calls.empty()) << "command " << command;
    }
}

TEST_F(Dispatch, TableCommandsAreClearedFromTheEvent) {
    ui::MemoryBackend backend;
    RecordingApp recording(backend);
    ui::Event event = ui::Event::commandEvent(cmAbout);
    recording.app.handleEvent(event);
    EXPECT_EQ(event.type, ui::EventType::Nothing);
    EXPECT_EQ(recording.calls, std::vector<std::string>{"ShowAbout"});
}

struct KeyCase {
    const char* what;
    std::vector<ui::KeyCode> keys;
    const char* call;
};

TEST_F(Dispatch, HotKeysAndMenuItemsSendTheirCommands) {
    const KeyCase cases[] = {
        {"Ins", {kb::Ins}, "selectKeyFile"},
        {"Alt-S", {kb::AltS}, "FileSelection"},
        {"Key/Add a key", {kb::AltK, ui::charCode('a')}, "selectKeyFile"},
        {"Tab", {kb::Tab}, "switchKey"},
        {"Del", {kb::Del}, "removeKey"},
        {"F2", {kb::F2}, "extractKey"},
        {"Alt-P", {kb::AltP}, "viewFingerprint"},
        {"Alt-T", {kb::AltT}, "editTrust"},
        {"Alt-V", {kb::AltV}, "viewKeyring"},
        {"Alt-I", {kb::AltI}, "editUserId"},
        {"Alt-G", {kb::AltG}, "GenerateKeyPair"},
        {"Alt-A", {kb::AltA}, "ShowAbout"},
        {"Alt-C", {kb::AltC}, "ChangeDir"},
        {"Ctrl-F10", {kb::CtrlF10}, "DosShell"},
        {"Key/Sign and certify", {kb::AltK, ui::charCode('c')}, "signKey"},
        {"F10 File Select", {kb::F10, kb::Right, kb::Enter, kb::Enter}, "FileSelection"},
        {"Options/Directories", {kb::AltO, ui::charCode('d')}, "DirectorySetup"},
        {"Options/Swapping", {kb::AltO, ui::charCode('w')}, "SwappingOptions"},
        {"Options/External programs", {kb::AltO, ui::charCode('e')}, "ExternalPrograms"},
        {"Options/Video configuration", {kb::AltO, ui::charCode('v')}, "VideoConfiguration"},
        {"Options/Save options", {kb::AltO, ui::charCode('s')}, "SaveSettings"},
        {"≡/About", {kb::AltF, kb::Left, kb::Enter}, "ShowAbout"},
    };
    for (const KeyCase& c : cases) {
        const auto calls = Run([&](ui::MemoryBackend& b) {
            for (const ui::KeyCode k : c.keys)
                b.pushKey(k);
        });
        EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.what;
    }
}

TEST_F(Dispatch, ExitAndAltXEndTheLoopWithoutACall) {
    for (const auto& keys : {std::vector<ui::KeyCode>{kb::AltX},
                             std::vector<ui::KeyCode>{kb::AltF, ui::charCode('x')}}) {
        ui::MemoryBackend backend;
        RecordingApp recording(backend);
        tambrilo::TShellApp& app = recording.app;
        for (const ui::KeyCode k : keys)
            backend.pushKey(k);
        backend.pushKey(kb::Ins);  // would call FileSelection if the loop went on
        app.run();
        EXPECT_TRUE(recording.calls.empty());
        EXPECT_FALSE(backend.scriptEmpty());
    }
}

TEST_F(Dispatch, KeyHotKeysKeepTheirMeaningInsideADialog) {
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"ShowAbout"});
    tambrilo::TShellApp& app = recording.app;
    backend.pushKey(kb::AltA);
    backend.pushKeys({kb::Tab, kb::Del, kb::F2, kb::Ins, kb::AltS});
    backend.pushKey(kb::Esc);
    app.run();
    EXPECT_EQ(recording.calls, std::vector<std::string>{"ShowAbout"});
}

TEST_F(Dispatch, GenerateKeyPairRunsPgpWithKgInTheKeyringDirectory) {
    ConfigureDirectories();
    const std::string before = apptest::CurrentDir();
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"GenerateKeyPair"});
    tambrilo::TShellApp& app = recording.app;
    backend.pushKey(kb::AltG);
    app.run();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, dir / "pgp" + "/pgp");
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"-kg"});
    EXPECT_EQ(starts[0].cwd, std::filesystem::canonical(dir / "keys").string());
    EXPECT_EQ(console.lines, (std::vector<std::string>{"-kg", "Press any key"}));
    EXPECT_EQ(console.keys, 1);
    EXPECT_EQ(apptest::CurrentDir(), before);
    EXPECT_EQ(backend.suspends, 1);
    EXPECT_EQ(backend.resumes, 1);
}

TEST_F(Dispatch, DosShellRunsTheUsersShellInteractively) {
    ::setenv("SHELL", "/bin/sh", 1);
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"DosShell"});
    tambrilo::TShellApp& app = recording.app;
    backend.pushKey(kb::CtrlF10);
    app.run();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "/bin/sh");
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-c", "/bin/sh"}));
    EXPECT_EQ(console.keys, 0);  // back without a prompt
    EXPECT_EQ(backend.resumes, 1);
}

TEST_F(Dispatch, MessageEditorRunsItsCommandLineUnchanged) {
    ::setenv("SHELL", "/bin/sh", 1);
    for (const std::string command : {"vi +1 draft.txt", "   "}) {
        starts.clear();
        Settings.ExternalProgramData.MessageEditorCmd = command;
        ui::MemoryBackend backend;
        RecordingApp recording(backend, {"editMessage"});
        tambrilo::TShellApp& app = recording.app;
        backend.pushKey(kb::AltM);
        app.run();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-c", command}));
        EXPECT_EQ(recording.calls, std::vector<std::string>{"editMessage"});
    }
}

TEST_F(Dispatch, NoMessageEditorShowsTheErrorBox) {
    Settings.ExternalProgramData.MessageEditorCmd.clear();
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"editMessage"});
    tambrilo::TShellApp& app = recording.app;
    std::vector<std::string> boxes;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        if (const ui::Dialog* box = apptest::TopDialog(app)) {
            boxes.push_back(apptest::Describe(*box));
            b.pushKey(ui::kb::Enter);
        }
    };
    backend.pushCommand(cmMessageEditor);
    app.run();
    EXPECT_EQ(boxes, std::vector<std::string>{"Error: [No message-editor installed.]"});
    EXPECT_TRUE(starts.empty());
}

}  // namespace
