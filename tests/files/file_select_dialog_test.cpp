/*
 * Exercises the file selection dialog on a real temporary directory: its controls, the actions
 * behind its buttons, and what opening a file does. The fixture builds the dialog with an action
 * table in which the dialog operations just record their call, while View and Open run for real
 * and show up as recorded program starts. run feeds keys to the dialog, and a handler saves the
 * screen and sends Esc when they are used up. Settings, SelectedFile, the input history and the
 * current directory are shared by the whole process, so tests set what they depend on.
 */
#include "files/file_select_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "files/decrypt_dialog.h"
#include "files/encrypt_dialog.h"
#include "files/file_actions.h"
#include "harness/dialog_fixture.h"
#include "run/argument_words.h"
#include "settings/settings.h"
#include "ui/file_list.h"
#include "ui/history_store.h"
#include "ui/input_line.h"
#include "ui/message_box.h"
#include "util/helper_environment.h"
#include "util/temp_dir.h"

namespace tambrilo {
namespace {

namespace kb = ui::kb;

// The name a test gives each operation of the dialog's action table,
// "(none)" for a function that is none of them.
std::string operationName(const std::function<void(ui::Application&, const std::string&)>& action) {
    static const std::pair<FileAction, const char*> kNames[] = {
        {AddKeysDialog, "addkeys"}, {EncryptOptions, "encrypt"}, {DecryptOptions, "decrypt"},
        {viewFile, "view"},         {editFile, "edit"},
    };
    // target gives a pointer just when the function object holds a plain FileAction. A lambda
    // wrapped around one of the operations yields null and is reported as "(none)".
    const FileAction* function = action.target<FileAction>();
    for (const auto& [known, name] : kNames) {
        if (function != nullptr && *function == known) {
            return name;
        }
    }
    return "(none)";
}

// The dialog's action table with its three dialog operations replaced by a
// record "NAME FILE" of the operation each entry held; View and Open stay
// real. With `boxes` each record shows a message box, as the real
// operations show a dialog.
struct RecordedActions {
    // The recording functions keep a pointer to this object, so it must stay in place and outlive
    // the dialogs that are given the table.
    FileActionTable table() {
        FileActionTable actions = fileActions();
        for (FileActionEntry& entry : actions) {
            const std::string name = operationName(entry.action);
            if (name == "view" || name == "edit") {
                continue;
            }
            // The name is captured by value because it belongs to one pass of the loop, whereas
            // the function is called long after.
            entry.action = [this, name](ui::Application& app, const std::string& file) {
                // Recorded before the box opens, so the call is on the list while the box is still
                // waiting for a key.
                calls.push_back(name + " " + file);
                if (boxes) {
                    ui::messageBox(app, calls.back(), ui::MessageKind::Information, ui::mb::kOk);
                }
            };
        }
        return actions;
    }
    std::vector<std::string> calls;
    bool boxes = false;
};

class FileSelectDialogTest : public testing_support::DialogTest {
  protected:
    FileSelectDialogTest() {
        EXPECT_EQ(chdir(dir.path().c_str()), 0);
        cwd = testing_support::currentDir();
        setenv("SHELL", "/bin/sh", 1);
        Settings.ExternalProgramData = {"less -R", "vi", ""};
        // The history belongs to the process, and entries from an earlier test would break the
        // checks on it.
        ui::clearHistory();
        touch("letter.txt");
        touch("my letter.txt");
        EXPECT_EQ(mkdir((cwd + "/docs").c_str(), 0755), 0);
        touch("docs/keys.asc");
        // The dialog member already exists when this body runs, before which the files were not
        // there. Setting the wildcard here makes it list the directory just filled.
        dialog.setData(ui::DataRecord{std::string(kFileWildcard)});
    }
    void touch(const std::string& name) const { std::ofstream(cwd + "/" + name).put('x'); }
    static std::vector<std::string> listedIn(const TFileSelectDialog& d) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < d.fileList()->count(); ++i) {
            out.push_back(d.fileList()->itemText(i));
        }
        return out;
    }
    std::vector<std::string> listed() const { return listedIn(dialog); }
    void highlight(const std::string& text) {
        const std::vector<std::string> texts = listed();
        const auto it = std::find(texts.begin(), texts.end(), text);
        ASSERT_NE(it, texts.end()) << text;
        // An item that is chosen while the list has the focus also becomes the name the next
        // action takes.
        dialog.fileList()->focus();
        dialog.fileList()->focusItem(static_cast<std::size_t>(it - texts.begin()));
    }
    // Runs the dialog with these keys, then closes it (Esc for anything left open).
    ui::Command run(std::initializer_list<ui::KeyCode> keys) {
        backend.pushKeys(keys);
        // The handler stays installed, so it runs each time the keys are used up. One saved screen
        // means the dialog alone was left open; a message box on top adds a screen of its own
        // before that.
        backend.onExhausted = [this](ui::MemoryBackend& b) {
            screens.push_back(ui::renderText(b.screen));
            b.pushKey(kb::kEsc);
        };
        return app.execView(&dialog);
    }
    std::string screenText(std::size_t i) const {
        std::string text;
        for (const std::string& line : screens.at(i)) {
            text += line + "\n";
        }
        return text;
    }

    ::testing_support::TempDir dir;
    std::string cwd;
    RecordedActions recorded;
    // The initialiser calls recorded.table(), so recorded must be declared above the dialog to be
    // constructed first.
    TFileSelectDialog dialog{FileSelectPurpose::SelectFile, recorded.table()};
    std::vector<std::vector<std::string>> screens;
};

TEST_F(FileSelectDialogTest, TheFiveButtonsFollowTheStandardControlsInTabOrder) {
    std::vector<std::string> order;
    dialog.nameLine()->focus();
    // Nine steps for eight stops: the last one shows that Tab wraps round to the name line. The
    // empty text in second place stands for the file list.
    for (int i = 0; i < 9; ++i) {
        order.push_back(testing_support::describe(*dialog.current()));
        ui::Event tab = ui::Event::key(kb::kTab);
        dialog.handleEvent(tab);
    }
    EXPECT_EQ(order, (std::vector<std::string>{
                         "InputLine 3,3,31,4 79", "", "Button 35,3,46,5 ~C~ancel 11",
                         "Button 35,5,46,7 ~A~dd key 108", "Button 35,7,46,9 ~E~ncrypt 102",
                         "Button 35,9,46,11 ~D~ecrypt 103", "Button 35,11,46,13 ~V~iew 123",
                         "Button 35,13,46,15 ~O~pen 124", "InputLine 3,3,31,4 79"}));
    EXPECT_EQ(dialog.bounds(), (ui::Rect{15, 1, 64, 20}));
    EXPECT_EQ(dialog.title(), "File Selection");
}

struct ActionCase {
    ui::KeyCode key;
    std::string call;  // with {dir} for the listed directory
};

inline void PrintTo(const ActionCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.key) << ", " << testing::PrintToString(c.call);
}

class Actions : public FileSelectDialogTest, public testing::WithParamInterface<ActionCase> {};

TEST_P(Actions, GetTheChosenFileAndLeaveTheDialogWhereItWasWithTheListReadAgain) {
    highlight("docs/");
    ui::Event open = ui::Event::key(kb::kEnter);
    dialog.handleEvent(open);  // lists docs/
    highlight("keys.asc");
    // Created after docs/ was listed, so it can appear in the list below just if the directory is
    // read again.
    touch("docs/added.asc");  // read anew after the action
    std::string expected = GetParam().call;
    if (const std::size_t at = expected.find("{dir}"); at != std::string::npos) {
        // The 5 is the length of the placeholder "{dir}".
        expected.replace(at, 5, cwd);
    }
    // An action does not end the dialog. The result is cmCancel because it is the Esc from the
    // handler that closes it.
    EXPECT_EQ(run({GetParam().key}), ui::cmCancel);
    EXPECT_EQ(recorded.calls, std::vector<std::string>{expected});
    EXPECT_EQ(SelectedFile, cwd + "/docs/keys.asc");
    ASSERT_EQ(screens.size(), 1u) << "open again after the action";
    EXPECT_EQ(dialog.directory(), cwd + "/docs") << "still where the user went";
    EXPECT_EQ(listed(), (std::vector<std::string>{"added.asc", "keys.asc", ".."}));
    // The highlight follows the name and not the position: keys.asc was the first entry and is now
    // the second, behind added.asc.
    EXPECT_EQ(dialog.fileList()->itemText(dialog.fileList()->focusedItem()), "keys.asc");
    EXPECT_EQ(dialog.nameLine()->text(), "keys.asc");
    EXPECT_EQ(ui::historyEntries(1), std::vector<std::string>{"keys.asc"});
}

INSTANTIATE_TEST_SUITE_P(Table, Actions,
                         testing::Values(ActionCase{kb::kAltA, "addkeys {dir}/docs/keys.asc"},
                                         ActionCase{kb::kAltE, "encrypt {dir}/docs/keys.asc"},
                                         ActionCase{kb::kAltD, "decrypt {dir}/docs/keys.asc"}));

TEST_F(FileSelectDialogTest, AnActionStraightAfterOpeningGetsTheWildcardPath) {
    // Nothing was highlighted, so the name line still holds the wildcard, and the action gets it
    // joined to the listed directory like any other name.
    run({kb::kAltE});
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"encrypt " + cwd + "/*.*"});
}

TEST_F(FileSelectDialogTest, AnotherCommandSetsSelectedFileButRunsNothingAndKeepsTheList) {
    highlight("docs/");
    ui::Event open = ui::Event::key(kb::kEnter);
    dialog.handleEvent(open);
    highlight("keys.asc");
    // The number belongs to none of the table's commands. The chosen file is stored for it all the
    // same, but no operation runs.
    ui::Event other = ui::Event::commandEvent(ui::Command{999});
    dialog.handleEvent(other);
    EXPECT_TRUE(other.isCommand(ui::Command{999})) << "left for the rest of the handling";
    EXPECT_EQ(SelectedFile, cwd + "/docs/keys.asc");
    EXPECT_TRUE(recorded.calls.empty());
    EXPECT_EQ(dialog.directory(), cwd + "/docs");
}

TEST_F(FileSelectDialogTest, CancelEscAndTheCloseIconEndItWithoutAnAction) {
    SelectedFile = "before";
    EXPECT_EQ(run({kb::kAltC}), ui::cmCancel);
    // The wildcard is set again so that the next way out starts from a freshly opened state.
    dialog.setData(ui::DataRecord{std::string(kFileWildcard)});
    EXPECT_EQ(run({kb::kEsc}), ui::cmCancel);
    dialog.setData(ui::DataRecord{std::string(kFileWildcard)});
    const ui::Point desk = app.desktop()->origin();  // the dialog has been centred on it
    // The icon sits in the top frame row, three columns from the left edge of the dialog.
    backend.pushClick({desk.x + dialog.bounds().left + 3, desk.y + dialog.bounds().top});
    EXPECT_EQ(run({}), ui::cmCancel);
    EXPECT_TRUE(recorded.calls.empty());
    EXPECT_EQ(SelectedFile, "before");
    // Leaving the dialog this way adds nothing to the history, unlike an action, which stores the
    // name.
    EXPECT_TRUE(ui::historyEntries(1).empty());
}

TEST_F(FileSelectDialogTest, ViewAndOpenRunTheirCommandLineWithTheNameQuotedForTheShell) {
    highlight("my letter.txt");
    run({kb::kAltV});
    highlight("letter.txt");
    run({kb::kAltO});
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].program, "/bin/sh");
    // The blank in the name makes the path go into single quotes, while the viewer command stays
    // outside them so that the shell still splits off its -R. The path in the second run needs no
    // quotes and is passed bare.
    EXPECT_EQ(starts[0].args,
              (std::vector<std::string>{"-c", "less -R '" + cwd + "/my letter.txt'"}));
    EXPECT_EQ(starts[1].args, (std::vector<std::string>{"-c", "vi " + cwd + "/letter.txt"}));
}

struct MissingCase {
    ui::KeyCode key;
    const char* text;
};

inline void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.key) << ", " << testing::PrintToString(c.text);
}

class MissingPrograms : public FileSelectDialogTest,
                        public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingPrograms, ShowTheErrorBoxAndRunNothing) {
    // With the helper programs off the PATH there is nothing to fall back on, so an empty setting
    // leads to the error box.
    const ::testing_support::HelperEnvironment noHelpers(false);
    // The third program is set while the other two are empty, which shows that it does not stand
    // in for either of them.
    Settings.ExternalProgramData = {"", "", "mail"};
    highlight("docs/");
    ui::Event open = ui::Event::key(kb::kEnter);
    dialog.handleEvent(open);
    EXPECT_EQ(run({GetParam().key}), ui::cmCancel);
    // The first Esc closes the box and the second one the dialog, hence two screens.
    ASSERT_EQ(screens.size(), 2u);  // the box, then the dialog again
    EXPECT_NE(screenText(0).find(GetParam().text), std::string::npos) << screenText(0);
    EXPECT_NE(screenText(0).find("Error"), std::string::npos);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(dialog.directory(), cwd + "/docs") << "the list is read again where it was";
}

INSTANTIATE_TEST_SUITE_P(Table, MissingPrograms,
                         testing::Values(MissingCase{kb::kAltV, "No external viewer installed."},
                                         MissingCase{kb::kAltO, "No external editor installed."}));

TEST_F(FileSelectDialogTest, ALongNameReachesTheActionWhole) {
    // The name is 214 characters long and holds blanks, an escape character, a semicolon and a
    // tilde. It must reach the recorded action unchanged and the shell as one quoted word.
    const std::string name = std::string(200, 'z') + " \x1b[2J;rm -rf ~";
    touch(name);
    dialog.readDirectory(kFileWildcard);
    highlight(name);
    // Two actions in a row. The second must still get the whole name, although the name line could
    // not show it all.
    EXPECT_EQ(run({kb::kAltE, kb::kAltV}), ui::cmCancel);
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"encrypt " + cwd + "/" + name});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args[1], "less -R " + shellQuote(cwd + "/" + name));
    // The line holds just the first kNameCapacity bytes, so the actions cannot have taken the name
    // from its text.
    EXPECT_EQ(dialog.nameLine()->text(), name.substr(0, ui::FileDialog::kNameCapacity));
}

// When the action took the named file away, the name line is emptied and
// the highlight goes to the entry after it: the next action has no file to
// take, rather than one the user did not choose.
TEST_F(FileSelectDialogTest, AWipedOriginalEmptiesTheNameLineAndLeavesTheNextActionNothing) {
    touch("note.txt");
    // Encrypt wipes the original, as encryption with -w does.
    FileActionTable actions = recorded.table();
    for (FileActionEntry& entry : actions) {
        if (entry.command == cmEncrypt) {
            // The recorder is copied into the new function before the assignment replaces it.
            // Reading entry.action from inside the function would make it call itself.
            entry.action = [record = entry.action](ui::Application& on, const std::string& file) {
                record(on, file);
                // The encrypted file is made before the original goes, so the list read afterwards
                // has a new entry in the place of the old one.
                std::ofstream(file + ".pgp").put('x');
                EXPECT_EQ(::unlink(file.c_str()), 0);
            };
        }
    }
    // A dialog of its own is needed, because the fixture's was given its table when it was
    // constructed.
    TFileSelectDialog wiping(FileSelectPurpose::SelectFile, std::move(actions));
    wiping.setData(ui::DataRecord{std::string(kFileWildcard)});
    const std::vector<std::string> before = listedIn(wiping);
    ASSERT_EQ(before,
              (std::vector<std::string>{"letter.txt", "my letter.txt", "note.txt", "docs/", ".."}));
    wiping.fileList()->focus();
    wiping.fileList()->focusItem(1);  // my letter.txt
    // The first Alt-E wipes the file. The second one and Alt-V then find an empty name line, so
    // neither may record or start anything.
    backend.pushKeys({kb::kAltE, kb::kAltE, kb::kAltV});
    backend.onExhausted = [](ui::MemoryBackend& b) { b.pushKey(kb::kEsc); };
    EXPECT_EQ(app.execView(&wiping), ui::cmCancel);
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"encrypt " + cwd + "/my letter.txt"});
    EXPECT_TRUE(starts.empty()) << "View had no file";
    EXPECT_EQ(listedIn(wiping), (std::vector<std::string>{"letter.txt", "my letter.txt.pgp",
                                                          "note.txt", "docs/", ".."}));
    // The new file took position 1, where the wiped one stood. It is highlighted, but its name is
    // not put into the name line.
    EXPECT_EQ(wiping.fileList()->itemText(wiping.fileList()->focusedItem()), "my letter.txt.pgp");
    EXPECT_EQ(wiping.nameLine()->text(), "");
}

TEST_F(FileSelectDialogTest, CtrlRReadsTheDirectoryAgainWhereItStands) {
    // The highlight and the typed text name different files, so the checks can tell whether
    // reading again keeps both or lets one overwrite the other.
    highlight("my letter.txt");
    dialog.nameLine()->focus();
    dialog.nameLine()->setText("typed.txt");
    touch("added.txt");
    // One file is added and another removed, so a list that merely grew would fail.
    ASSERT_EQ(unlink((cwd + "/letter.txt").c_str()), 0);
    EXPECT_EQ(run({ui::kb::kCtrlR}), ui::cmCancel);
    EXPECT_EQ(listed(), (std::vector<std::string>{"added.txt", "my letter.txt", "docs/", ".."}));
    EXPECT_EQ(dialog.fileList()->itemText(dialog.fileList()->focusedItem()), "my letter.txt");
    EXPECT_EQ(dialog.nameLine()->text(), "typed.txt") << "what was typed stays";
    EXPECT_TRUE(recorded.calls.empty());
}

TEST_F(FileSelectDialogTest, ViewOnANameThatDoesNotExistSaysSo) {
    // The typed text replaces the wildcard, which is selected when the dialog opens.
    backend.pushText("gone.txt");
    EXPECT_EQ(run({kb::kAltV}), ui::cmCancel);
    ASSERT_EQ(screens.size(), 2u);  // the box, then the dialog again
    // The box's lines inside its frame, as one text.
    std::string said;
    for (const std::string& line : screens[0]) {
        const std::size_t left = line.find("║");
        const std::size_t right = line.rfind("║");
        // The two positions are equal when the row has no border at all, or just one. Such rows
        // carry no text of the box.
        if (left != right) {
            // The border character takes three bytes in UTF-8, so the text starts three bytes
            // after its position.
            said += line.substr(left + 3, right - left - 3);
        }
    }
    // The box wraps and pads its text. Splitting it into words and joining them with single blanks
    // undoes this, so the message can be found wherever the lines were broken.
    std::istringstream words(said);
    said.clear();
    for (std::string word; words >> word;) {
        said += (said.empty() ? "" : " ") + word;
    }
    EXPECT_NE(said.find("Cannot read " + cwd + "/gone.txt: No such file or directory"),
              std::string::npos)
        << screenText(0);
    EXPECT_TRUE(starts.empty());
}

struct FallbackCase {
    const char* name;
    bool sensibleOnPath;
    const char* pager;       // nullptr: unset
    const char* visual;      // nullptr: unset
    const char* editor;      // nullptr: unset
    const char* viewerRuns;  // nullptr: the "No external viewer installed." box
    const char* editorRuns;  // nullptr: the "No external editor installed." box
};

inline void PrintTo(const FallbackCase& c, std::ostream* out) {
    *out << c.name;
}

class EmptySettings : public FileSelectDialogTest,
                      public testing::WithParamInterface<FallbackCase> {};

// Empty viewer and editor settings fall back to Debian's sensible-pager and
// sensible-editor on the PATH, else to $PAGER and $VISUAL or $EDITOR.
TEST_P(EmptySettings, FallBackToTheHelpersThereAre) {
    const FallbackCase& c = GetParam();
    const ::testing_support::HelperEnvironment helpers(c.sensibleOnPath);
    const std::pair<const char*, const char*> variables[] = {
        {"PAGER", c.pager}, {"VISUAL", c.visual}, {"EDITOR", c.editor}};
    for (const auto& [name, value] : variables) {
        // Entries that are null are skipped and leave the variable as the helper environment set
        // it up. An empty text is set as such, which is a case of its own.
        if (value != nullptr) {
            ::testing_support::HelperEnvironment::set(name, value);
        }
    }
    Settings.ExternalProgramData = {"", "", ""};
    highlight("letter.txt");
    // The viewer and the editor are tried in separate runs of the same dialog, in the order in
    // which the expected results are put together below.
    EXPECT_EQ(run({kb::kAltV}), ui::cmCancel);
    EXPECT_EQ(run({kb::kAltO}), ui::cmCancel);
    std::vector<std::string> ran;
    for (const auto& start : starts) {
        // The first argument is -c, so the second is the command line given to the shell.
        ran.push_back(start.args.at(1));
    }
    std::vector<std::string> expected;
    std::string boxes;
    // A program that should run adds to the expected starts, and one that should not adds its
    // message instead, so each case accounts for both programs.
    for (const auto& [runs, missing] : {std::pair(c.viewerRuns, "No external viewer installed."),
                                        std::pair(c.editorRuns, "No external editor installed.")}) {
        if (runs != nullptr) {
            expected.push_back(std::string(runs) + " " + cwd + "/letter.txt");
        } else {
            boxes += missing;
        }
    }
    EXPECT_EQ(ran, expected);
    std::string shown;
    // The messages found on all the screens are joined in the order they appeared. Comparing the
    // result with boxes catches a missing box, an extra one and a swapped pair.
    for (std::size_t i = 0; i < screens.size(); ++i) {
        for (const char* missing :
             {"No external viewer installed.", "No external editor installed."}) {
            if (screenText(i).find(missing) != std::string::npos) {
                shown += missing;
            }
        }
    }
    EXPECT_EQ(shown, boxes);
    EXPECT_EQ(Settings.ExternalProgramData.ViewerCmd, "") << "the setting stays empty";
}

// The sensible programs win even when all the variables are set, and VISUAL comes before EDITOR.
// An empty variable counts as unset: VISUAL as "" lets nano through, and PAGER as "" leaves no
// viewer. The names at the front become part of the test names.
INSTANTIATE_TEST_SUITE_P(
    Table, EmptySettings,
    testing::Values(FallbackCase{"SensibleFirst", true, "more", "vim", "nano", "sensible-pager",
                                 "sensible-editor"},
                    FallbackCase{"Variables", false, "less -R", "vim", "nano", "less -R", "vim"},
                    FallbackCase{"EditorWithoutVisual", false, nullptr, "", "nano", nullptr,
                                 "nano"},
                    FallbackCase{"Nothing", false, "", nullptr, nullptr, nullptr, nullptr}),
    [](const testing::TestParamInfo<FallbackCase>& p) { return std::string(p.param.name); });

struct OpenCase {
    FileSelectPurpose purpose;
    const char* name;
    const char* call;  // {dir} for the listed directory
};

inline void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << (c.purpose == FileSelectPurpose::AddKeys ? "AddKeys " : "SelectFile ") << c.name;
}

class Opening : public FileSelectDialogTest, public testing::WithParamInterface<OpenCase> {};

// Enter on a highlighted file, a double click on it and Enter on its name
// typed into the name line all open it with the same action.
TEST_P(Opening, AFileAddsItsKeysOrDecryptsOrEncryptsItByItsName) {
    // The purpose is fixed when a dialog is constructed, so the fixture's dialog, made for
    // SelectFile, cannot serve the AddKeys cases.
    TFileSelectDialog opened(GetParam().purpose, recorded.table());
    touch(GetParam().name);
    opened.setData(ui::DataRecord{std::string(kFileWildcard)});
    std::string expected = GetParam().call;
    if (const std::size_t at = expected.find("{dir}"); at != std::string::npos) {
        expected.replace(at, 5, cwd);
    }
    const std::vector<std::string> texts = listedIn(opened);
    const auto index =
        static_cast<int>(std::find(texts.begin(), texts.end(), GetParam().name) - texts.begin());
    // Without this check a name missing from the list would give an index past its end, and the
    // keys would open some other entry.
    ASSERT_LT(index, static_cast<int>(texts.size()));
    bool scripted = false;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        // The first call queues the whole script and the next one, after the script is used up,
        // sends Esc. Queuing from here means that the dialog is already open and placed when the
        // position of its list is read for the clicks.
        if (std::exchange(scripted, true)) {
            b.pushKey(kb::kEsc);
            return;
        }
        b.pushText(GetParam().name);
        b.pushKey(kb::kEnter);              // the name typed
        b.pushKeys({kb::kTab, kb::kHome});  // to the list's first entry
        for (int i = 0; i < index; ++i) {
            b.pushKey(kb::kDown);
        }
        b.pushKey(kb::kEnter);
        // The entry's cell: the list has two columns of 8 rows, 15 cells apart.
        const ui::Point list = opened.fileList()->origin();
        // Entry 1 is in the first column, one row down, at x + 2. Entry 9 would be in the second
        // column, also one row down, at x + 17. The 2 puts the click inside the text of the entry.
        const ui::Point at{list.x + (index / 8) * 15 + 2, list.y + index % 8};
        // A click and then a double click, as a mouse delivers them. The first must not open the
        // file, or there would be a fourth call.
        b.pushClick(at, false);
        b.pushClick(at, true);
    };
    EXPECT_EQ(app.execView(&opened), ui::cmCancel);
    // One call each for the typed name, Enter in the list and the double click.
    EXPECT_EQ(recorded.calls, std::vector<std::string>(3, expected));
}

// For SelectFile the ending decides: .asc, .pgp, .gpg and .sig are decrypted, with case ignored,
// and other names are encrypted. Just the last ending counts, so a.asc.bak is encrypted, and so is
// asc, which has no dot. For AddKeys the ending makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Table, Opening,
    testing::Values(OpenCase{FileSelectPurpose::SelectFile, "a.asc", "decrypt {dir}/a.asc"},
                    OpenCase{FileSelectPurpose::SelectFile, "a.PGP", "decrypt {dir}/a.PGP"},
                    OpenCase{FileSelectPurpose::SelectFile, "a.gpg", "decrypt {dir}/a.gpg"},
                    OpenCase{FileSelectPurpose::SelectFile, "a.sig", "decrypt {dir}/a.sig"},
                    OpenCase{FileSelectPurpose::SelectFile, "a.txt", "encrypt {dir}/a.txt"},
                    OpenCase{FileSelectPurpose::SelectFile, "a.asc.bak", "encrypt {dir}/a.asc.bak"},
                    OpenCase{FileSelectPurpose::SelectFile, "asc", "encrypt {dir}/asc"},
                    OpenCase{FileSelectPurpose::AddKeys, "a.asc", "addkeys {dir}/a.asc"},
                    OpenCase{FileSelectPurpose::AddKeys, "a.txt", "addkeys {dir}/a.txt"}));

// After an action that showed a dialog, the name line has its text selected
// again: what is typed next replaces it. The list's highlight follows a
// listed name that was typed, and stays put for one that is not listed.
TEST_F(FileSelectDialogTest, TypingAfterAnActionReplacesTheName) {
    recorded.boxes = true;
    backend.pushText("my letter.txt");
    // The first Enter runs the action and the second closes the box it shows.
    backend.pushKeys({kb::kEnter, kb::kEnter});  // encrypt, then Ok in its box
    // If the old name were not selected, this text would be added to it and the second call would
    // name a file that was never meant. No such file exists, yet its ending alone is enough to
    // choose decryption.
    backend.pushText("note.asc");
    backend.pushKeys({kb::kEnter, kb::kEnter});
    backend.onExhausted = [](ui::MemoryBackend& b) { b.pushKey(kb::kEsc); };
    app.execView(&dialog);
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"encrypt " + cwd + "/my letter.txt",
                                                        "decrypt " + cwd + "/note.asc"}));
    EXPECT_EQ(dialog.fileList()->itemText(dialog.fileList()->focusedItem()), "my letter.txt");
    EXPECT_EQ(dialog.nameLine()->text(), "note.asc");
}

struct NamePartCase {
    const char* path;
    const char* part;
};

inline void PrintTo(const NamePartCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.path) << ", " << testing::PrintToString(c.part);
}

class NameParts : public testing::TestWithParam<NamePartCase> {};

TEST_P(NameParts, AreWhatFollowsTheLastSlash) {
    EXPECT_EQ(FileNamePart(GetParam().path), GetParam().part);
}

// A path without a slash is returned whole, and one that ends in a slash gives an empty name, as
// does the empty path.
INSTANTIATE_TEST_SUITE_P(Table, NameParts,
                         testing::Values(NamePartCase{"/docs/keys.asc", "keys.asc"},
                                         NamePartCase{"keys.asc", "keys.asc"}, NamePartCase{"", ""},
                                         NamePartCase{"/docs/", ""}, NamePartCase{"/", ""}));

}  // namespace
}  // namespace tambrilo
