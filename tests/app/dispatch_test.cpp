// The application's command table: which function each command reaches, the
// hot keys and menu items that send them, and commands it leaves alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "app_fixture.h"
#include "ui/keys.h"
#include "util/helper_environment.h"

namespace {

using apptest::AppTest;
using apptest::RecordingApp;
using namespace tambrilo;
namespace kb = ui::kb;

// Drives the command dispatch with scripted commands and keys on a headless backend and compares
// the function names that RecordingApp collects. The table tests send one command at a time
// through Run, the key tests send key sequences, and two tests call handleEvent directly to look
// at the event afterwards. Tests that pass a function's name to RecordingApp also check what that
// function did, through the child programs in starts, the console or the open dialog. Input must
// be queued before run, which returns when the script is used up or an exit command is taken.
struct DispatchCase {
    ui::Command command;
    apptest::EntryPoint function;
};

// The expected name is derived from the function through entryPointName, so a new row needs only
// the command and its function.
const DispatchCase kDispatchTable[] = {
    {cmAbout, ShowAbout},
    {cmSelectFile, FileSelection},
    {cmChangeDir, ChangeDir},
    {cmMessageEditor, editMessage},
    {cmDosShell, DosShell},
    {cmAddKey, selectKeyFile},
    {cmRemoveKey, removeKey},
    {cmSwitchKey, switchKey},
    {cmFingerprint, viewFingerprint},
    {cmViewKeyring, viewKeyring},
    {cmEditUserId, editUserId},
    {cmEditTrust, editTrust},
    {cmExtractKey, extractKey},
    {cmGenerateKey, GenerateKeyPair},
    {cmSignKey, signKey},
    {cmDirectories, DirectorySetup},
    {cmSwapping, SwappingOptions},
    {cmExternalPrograms, ExternalPrograms},
    {cmVideoConfig, VideoConfiguration},
    {cmSaveOptions, SaveSettings},
};

class Dispatch : public AppTest {
  protected:
    // The calls the application makes for the scripted events, up to the end.
    std::vector<std::string> Run(const std::function<void(ui::MemoryBackend&)>& script) {
        // Backend and application are new for each call, so neither unread input nor recorded
        // names carry over from an earlier case.
        ui::MemoryBackend backend;
        RecordingApp recording(backend);
        tambrilo::TShellApp& app = recording.app;
        script(backend);
        app.run();
        return recording.calls;
    }
};

// The record names the function that the table's entry holds, so a command
// that reached another function than its own would show that one.
TEST_F(Dispatch, EachCommandCallsItsFunctionOnceAndIsCleared) {
    for (const DispatchCase& c : kDispatchTable) {
        const auto calls = Run([&](ui::MemoryBackend& b) { b.pushCommand(c.command); });
        // Comparing with a one-element list catches three failures at once: no call, a call of
        // another function, and a second call because the command stayed in the event.
        EXPECT_EQ(calls, std::vector<std::string>{apptest::entryPointName(c.function)})
            << "command " << c.command;
    }
}

TEST_F(Dispatch, CommandsOutsideTheTableAreLeftInTheEvent) {
    // Buttons of the file-selection dialog, a dialog's own commands, an unknown code.
    for (const ui::Command command : {cmEncrypt, cmDecrypt, cmViewFile, cmEditFile, cmOK, cmCancel,
                                      ui::Command{107}, ui::Command{999}}) {
        ui::MemoryBackend backend;
        RecordingApp recording(backend);
        ui::Event event = ui::Event::commandEvent(command);
        // Calling handleEvent without the loop keeps the event in the test's hands, so what is
        // left of it can be inspected.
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
    // A handled event becomes Nothing, which keeps a later handler from acting on it again; an
    // unhandled one keeps its type, as the test above expects.
    EXPECT_EQ(event.type, ui::EventType::Nothing);
    EXPECT_EQ(recording.calls, std::vector<std::string>{"ShowAbout"});
}

// One way to reach a command: the keys are pressed in order from the idle screen, and exactly one
// call must result.
struct KeyCase {
    const char* what;
    std::vector<ui::KeyCode> keys;
    const char* call;
};

TEST_F(Dispatch, HotKeysAndMenuItemsSendTheirCommands) {
    // The menu rows depend on the order of titles and items. F10 starts at ≡, Right moves to File,
    // the first Enter opens it and the second takes its first item, Select. Alt-F then Left lands
    // on ≡, where Enter takes About. Letters pick an item inside the open menu, so Swapping uses
    // 'w' while 's' belongs to Save options.
    const KeyCase cases[] = {
        {"Ins", {kb::kIns}, "selectKeyFile"},
        {"Alt-S", {kb::kAltS}, "FileSelection"},
        {"Key/Add a key", {kb::kAltK, ui::charCode('a')}, "selectKeyFile"},
        {"Tab", {kb::kTab}, "switchKey"},
        {"Del", {kb::kDel}, "removeKey"},
        {"F2", {kb::kF2}, "extractKey"},
        {"Alt-P", {kb::kAltP}, "viewFingerprint"},
        {"Alt-T", {kb::kAltT}, "editTrust"},
        {"Alt-V", {kb::kAltV}, "viewKeyring"},
        {"Alt-I", {kb::kAltI}, "editUserId"},
        {"Alt-G", {kb::kAltG}, "GenerateKeyPair"},
        {"Alt-A", {kb::kAltA}, "ShowAbout"},
        {"Alt-C", {kb::kAltC}, "ChangeDir"},
        {"Ctrl-F10", {kb::kCtrlF10}, "DosShell"},
        {"Key/Sign and certify", {kb::kAltK, ui::charCode('c')}, "signKey"},
        {"F10 File Select", {kb::kF10, kb::kRight, kb::kEnter, kb::kEnter}, "FileSelection"},
        {"Options/Directories", {kb::kAltO, ui::charCode('d')}, "DirectorySetup"},
        {"Options/Swapping", {kb::kAltO, ui::charCode('w')}, "SwappingOptions"},
        {"Options/External programs", {kb::kAltO, ui::charCode('e')}, "ExternalPrograms"},
        {"Options/Video configuration", {kb::kAltO, ui::charCode('v')}, "VideoConfiguration"},
        {"Options/Save options", {kb::kAltO, ui::charCode('s')}, "SaveSettings"},
        {"≡/About", {kb::kAltF, kb::kLeft, kb::kEnter}, "ShowAbout"},
    };
    for (const KeyCase& c : cases) {
        const auto calls = Run([&](ui::MemoryBackend& b) {
            for (const ui::KeyCode k : c.keys) {
                b.pushKey(k);
            }
        });
        EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.what;
    }
}

TEST_F(Dispatch, ExitAndAltXEndTheLoopWithoutACall) {
    // The first sequence is the hot key, the second opens the File menu and picks Exit by its
    // letter.
    for (const auto& keys : {std::vector<ui::KeyCode>{kb::kAltX},
                             std::vector<ui::KeyCode>{kb::kAltF, ui::charCode('x')}}) {
        ui::MemoryBackend backend;
        RecordingApp recording(backend);
        tambrilo::TShellApp& app = recording.app;
        for (const ui::KeyCode k : keys) {
            backend.pushKey(k);
        }
        backend.pushKey(kb::kIns);  // would call FileSelection if the loop went on
        app.run();
        EXPECT_TRUE(recording.calls.empty());
        // The Ins key is still unread, which proves that the exit ended the loop and not an
        // exhausted script.
        EXPECT_FALSE(backend.scriptEmpty());
    }
}

TEST_F(Dispatch, KeyHotKeysKeepTheirMeaningInsideADialog) {
    ui::MemoryBackend backend;
    // Naming ShowAbout lets the real function run, so a dialog is open when the following keys
    // arrive.
    RecordingApp recording(backend, {"ShowAbout"});
    tambrilo::TShellApp& app = recording.app;
    backend.pushKey(kb::kAltA);
    // On the idle screen these five keys would record switchKey, removeKey, extractKey,
    // selectKeyFile and FileSelection. With the dialog open none of them may appear; Esc then
    // closes it so that run can finish.
    backend.pushKeys({kb::kTab, kb::kDel, kb::kF2, kb::kIns, kb::kAltS});
    backend.pushKey(kb::kEsc);
    app.run();
    EXPECT_EQ(recording.calls, std::vector<std::string>{"ShowAbout"});
}

TEST_F(Dispatch, GenerateKeyPairRunsPgpWithKgInTheKeyringDirectory) {
    configureDirectories();
    const std::string before = apptest::currentDir();
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"GenerateKeyPair"});
    tambrilo::TShellApp& app = recording.app;
    backend.pushKey(kb::kAltG);
    app.run();
    ASSERT_EQ(starts.size(), 1u);
    // The / operator binds tighter than +, so this is the pgp directory with "/pgp" appended.
    EXPECT_EQ(starts[0].program, dir / "pgp" + "/pgp");
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"-kg"});
    // The canonical form resolves symbolic links, so the comparison also holds when the test
    // directory is reached through one.
    EXPECT_EQ(starts[0].cwd, std::filesystem::canonical(dir / "keys").string());
    // The arguments are echoed first, then one key press is awaited, so the user can read pgp's
    // output before the screen returns.
    EXPECT_EQ(console.lines, (std::vector<std::string>{"-kg", "Press any key"}));
    EXPECT_EQ(console.keys, 1);
    EXPECT_EQ(apptest::currentDir(), before);
    // The terminal is handed to the child once and taken back once; unequal counts would leave the
    // screen with the wrong owner.
    EXPECT_EQ(backend.suspends, 1);
    EXPECT_EQ(backend.resumes, 1);
}

TEST_F(Dispatch, DosShellRunsTheUsersShellInteractively) {
    ::setenv("SHELL", "/bin/sh", 1);
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"DosShell"});
    tambrilo::TShellApp& app = recording.app;
    backend.pushKey(kb::kCtrlF10);
    app.run();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "/bin/sh");
    // The shell is itself started through the shell's -c, the same route as the editor's command
    // line below.
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-c", "/bin/sh"}));
    EXPECT_EQ(console.keys, 0);  // back without a prompt
    EXPECT_EQ(backend.resumes, 1);
}

TEST_F(Dispatch, MessageEditorRunsItsCommandLineUnchanged) {
    ::setenv("SHELL", "/bin/sh", 1);
    for (const std::string command : {"vi +1 draft.txt", "   "}) {
        // The fixture's list outlives each round; without clearing it the second round would find
        // two starts instead of one.
        starts.clear();
        Settings.ExternalProgramData.MessageEditorCmd = command;
        ui::MemoryBackend backend;
        RecordingApp recording(backend, {"editMessage"});
        tambrilo::TShellApp& app = recording.app;
        backend.pushKey(kb::kAltM);
        app.run();
        ASSERT_EQ(starts.size(), 1u);
        // The whole line is a single argument, so splitting it is left to the shell. Three blanks
        // still count as a configured editor; only an empty string leads to the error box.
        EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-c", command}));
        EXPECT_EQ(recording.calls, std::vector<std::string>{"editMessage"});
    }
}

TEST_F(Dispatch, NoMessageEditorShowsTheErrorBox) {
    const ::testing_support::HelperEnvironment noHelpers(false);
    Settings.ExternalProgramData.MessageEditorCmd.clear();
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"editMessage"});
    tambrilo::TShellApp& app = recording.app;
    std::vector<std::string> boxes;
    // Runs when the script is empty. While a box is open it notes the text and presses Enter; once
    // the box is gone it pushes nothing, and that lets run return.
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        if (const ui::Dialog* box = apptest::topDialog(app)) {
            boxes.push_back(apptest::describe(*box));
            b.pushKey(ui::kb::kEnter);
        }
    };
    backend.pushCommand(cmMessageEditor);
    app.run();
    EXPECT_EQ(boxes, std::vector<std::string>{"Error: [No message-editor installed.]"});
    EXPECT_TRUE(starts.empty());
}

}  // namespace
