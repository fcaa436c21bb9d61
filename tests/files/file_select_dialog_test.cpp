#include "files/file_select_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/commands.h"
#include "keys/dialog_fixture.h"
#include "run/arguments.h"
#include "settings/settings.h"
#include "ui/file_list.h"
#include "ui/history_store.h"
#include "ui/input_line.h"
#include "util/temp_dir.h"

namespace tambrilo {
namespace {

namespace kb = ui::kb;

// The dialog with its three dialog actions recorded instead of opened.
class RecordingDialog : public TFileSelectDialog {
  public:
    void EncryptOptions(const std::string& fileName) override {
        calls.push_back("encrypt " + fileName);
    }
    void DecryptOptions(const std::string& fileName) override {
        calls.push_back("decrypt " + fileName);
    }
    void AddKeysDialog(const std::string& name) override { calls.push_back("addkeys " + name); }
    std::vector<std::string> calls;
};

class FileSelectDialogTest : public testing_support::DialogTest {
  protected:
    FileSelectDialogTest() {
        EXPECT_EQ(chdir(dir.path().c_str()), 0);
        cwd = testing_support::CurrentDir();
        setenv("SHELL", "/bin/sh", 1);
        Settings.ExternalProgramData = {"less -R", "vi", ""};
        ui::clearHistory();
        touch("letter.txt");
        touch("my letter.txt");
        EXPECT_EQ(mkdir((cwd + "/docs").c_str(), 0755), 0);
        touch("docs/keys.asc");
        dialog.setData(ui::DataRecord{std::string(FileWildcard)});
    }
    void touch(const std::string& name) const { std::ofstream(cwd + "/" + name).put('x'); }
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < dialog.fileList()->count(); ++i)
            out.push_back(dialog.fileList()->itemText(i));
        return out;
    }
    void highlight(const std::string& text) {
        const std::vector<std::string> texts = listed();
        const auto it = std::find(texts.begin(), texts.end(), text);
        ASSERT_NE(it, texts.end()) << text;
        dialog.fileList()->focus();
        dialog.fileList()->focusItem(static_cast<std::size_t>(it - texts.begin()));
    }
    // Runs the dialog with these keys, then closes it (Esc for anything left open).
    ui::Command run(std::initializer_list<ui::KeyCode> keys) {
        backend.pushKeys(keys);
        backend.onExhausted = [this](ui::MemoryBackend& b) {
            screens.push_back(ui::renderText(b.screen));
            b.pushKey(kb::Esc);
        };
        return app.execView(&dialog);
    }
    std::string screenText(std::size_t i) const {
        std::string text;
        for (const std::string& line : screens.at(i))
            text += line + "\n";
        return text;
    }

    ::testing_support::TempDir dir;
    std::string cwd;
    RecordingDialog dialog;
    std::vector<std::vector<std::string>> screens;
};

TEST_F(FileSelectDialogTest, TheFiveButtonsFollowTheStandardControlsInTabOrder) {
    std::vector<std::string> order;
    dialog.nameLine()->focus();
    for (int i = 0; i < 9; ++i) {
        order.push_back(testing_support::Describe(*dialog.current()));
        ui::Event tab = ui::Event::key(kb::Tab);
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

class Actions : public FileSelectDialogTest, public testing::WithParamInterface<ActionCase> {};

TEST_P(Actions, GetTheChosenFileAndLeaveTheDialogOpenWithTheListReadAgain) {
    highlight("docs/");
    ui::Event open = ui::Event::key(kb::Enter);
    dialog.handleEvent(open);  // lists docs/
    highlight("keys.asc");
    std::string expected = GetParam().call;
    if (const std::size_t at = expected.find("{dir}"); at != std::string::npos)
        expected.replace(at, 5, cwd);
    EXPECT_EQ(run({GetParam().key}), ui::cmCancel);
    EXPECT_EQ(dialog.calls, std::vector<std::string>{expected});
    EXPECT_EQ(SelectedFile, cwd + "/docs/keys.asc");
    ASSERT_EQ(screens.size(), 1u) << "open again after the action";
    EXPECT_EQ(dialog.directory(), cwd) << "read anew in the process's directory";
    EXPECT_EQ(listed(), (std::vector<std::string>{"letter.txt", "my letter.txt", "docs/", ".."}));
    EXPECT_EQ(ui::historyEntries(1), std::vector<std::string>{"keys.asc"});
}

INSTANTIATE_TEST_SUITE_P(Table, Actions,
                         testing::Values(ActionCase{kb::AltA, "addkeys keys.asc"},
                                         ActionCase{kb::AltE, "encrypt {dir}/docs/keys.asc"},
                                         ActionCase{kb::AltD, "decrypt {dir}/docs/keys.asc"}));

TEST_F(FileSelectDialogTest, AnActionStraightAfterOpeningGetsTheWildcardPath) {
    run({kb::AltE});
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"encrypt " + cwd + "/*.*"});
}

TEST_F(FileSelectDialogTest, AnotherCommandSetsSelectedFileButRunsNothingAndKeepsTheList) {
    highlight("docs/");
    ui::Event open = ui::Event::key(kb::Enter);
    dialog.handleEvent(open);
    highlight("keys.asc");
    ui::Event other = ui::Event::commandEvent(cmAbout);
    dialog.handleEvent(other);
    EXPECT_TRUE(other.isCommand(cmAbout)) << "left for the rest of the handling";
    EXPECT_EQ(SelectedFile, cwd + "/docs/keys.asc");
    EXPECT_TRUE(dialog.calls.empty());
    EXPECT_EQ(dialog.directory(), cwd + "/docs");
}

TEST_F(FileSelectDialogTest, CancelEscAndTheCloseIconEndItWithoutAnAction) {
    SelectedFile = "before";
    EXPECT_EQ(run({kb::AltC}), ui::cmCancel);
    dialog.setData(ui::DataRecord{std::string(FileWildcard)});
    EXPECT_EQ(run({kb::Esc}), ui::cmCancel);
    dialog.setData(ui::DataRecord{std::string(FileWildcard)});
    const ui::Point desk = app.desktop()->origin();  // the dialog has been centred on it
    backend.pushClick({desk.x + dialog.bounds().left + 3, desk.y + dialog.bounds().top});
    EXPECT_EQ(run({}), ui::cmCancel);
    EXPECT_TRUE(dialog.calls.empty());
    EXPECT_EQ(SelectedFile, "before");
    EXPECT_TRUE(ui::historyEntries(1).empty());
}

TEST_F(FileSelectDialogTest, ViewAndOpenRunTheirCommandLineWithTheNameQuotedForTheShell) {
    highlight("my letter.txt");
    run({kb::AltV});
    highlight("letter.txt");
    run({kb::AltO});
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].program, "/bin/sh");
    EXPECT_EQ(starts[0].args,
              (std::vector<std::string>{"-c", "less -R '" + cwd + "/my letter.txt'"}));
    EXPECT_EQ(starts[1].args, (std::vector<std::string>{"-c", "vi " + cwd + "/letter.txt"}));
}

struct MissingCase {
    ui::KeyCode key;
    const char* text;
};

class MissingPrograms : public FileSelectDialogTest,
                        public testing::WithParamInterface<MissingCase> {};

TEST_P(MissingPrograms, ShowTheErrorBoxAndRunNothing) {
    Settings.ExternalProgramData = {"", "", "mail"};
    highlight("docs/");
    ui::Event open = ui::Event::key(kb::Enter);
    dialog.handleEvent(open);
    EXPECT_EQ(run({GetParam().key}), ui::cmCancel);
    ASSERT_EQ(screens.size(), 2u);  // the box, then the dialog again
    EXPECT_NE(screenText(0).find(GetParam().text), std::string::npos) << screenText(0);
    EXPECT_NE(screenText(0).find("Error"), std::string::npos);
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(dialog.directory(), cwd) << "the list is read again";
}

INSTANTIATE_TEST_SUITE_P(Table, MissingPrograms,
                         testing::Values(MissingCase{kb::AltV, "No external viewer installed."},
                                         MissingCase{kb::AltO, "No external editor installed."}));

TEST_F(FileSelectDialogTest, ALongOrVanishedNameReachesTheActionWhole) {
    const std::string name = std::string(200, 'z') + " \x1b[2J;rm -rf ~";
    touch(name);
    dialog.readDirectory(FileWildcard);
    highlight(name);
    EXPECT_EQ(run({kb::AltE}), ui::cmCancel);
    ASSERT_EQ(dialog.calls.size(), 1u);
    EXPECT_EQ(dialog.calls[0], "encrypt " + cwd + "/" + name);

    // Read again after the action, the list keeps the highlighted entry.
    ASSERT_EQ(unlink((cwd + "/" + name).c_str()), 0);
    EXPECT_EQ(run({kb::AltV}), ui::cmCancel);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args[1], "less -R " + ShellQuote(cwd + "/" + name));
    const std::vector<std::string> after = listed();
    EXPECT_EQ(std::count(after.begin(), after.end(), name), 0);
    EXPECT_EQ(dialog.nameLine()->text(), "letter.txt");
}

struct NamePartCase {
    const char* path;
    const char* part;
};

class NameParts : public testing::TestWithParam<NamePartCase> {};

TEST_P(NameParts, AreWhatFollowsTheLastSlash) {
    EXPECT_EQ(FileNamePart(GetParam().path), GetParam().part);
}

INSTANTIATE_TEST_SUITE_P(Table, NameParts,
                         testing::Values(NamePartCase{"/docs/keys.asc", "keys.asc"},
                                         NamePartCase{"keys.asc", "keys.asc"}, NamePartCase{"", ""},
                                         NamePartCase{"/docs/", ""}, NamePartCase{"/", ""}));

}  // namespace
}  // namespace tambrilo
