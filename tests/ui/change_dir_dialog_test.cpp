/*
 * Drives the change-directory dialog over a small directory tree made on disk for each test. Some
 * tests call beginModal and hand events straight to the dialog; the others queue keys in the
 * memory backend and let the application run it until a command ends it. Keys queued before run()
 * are handled first, so a test types its path ahead and leaves the closing button to run().
 * Throughout, what the tree shows is checked apart from the process's current directory, which is
 * to change on Ok alone.
 */
#include "ui/change_dir_dialog.h"

#include <algorithm>

#include "ui/directory_reader.h"
#include "ui/directory_tree.h"
#include "ui/history_store.h"
#include "ui/input_line.h"
#include "working_dir_fixture.h"

namespace {

using ui::Event;
namespace kb = ui::kb;

constexpr int kHistoryId = 9;

class ChangeDirDialogTest : public uitest::WorkingDirTest {
  protected:
    // The hidden directory and the plain file are there to be left out of the tree; docs/old is a
    // second level that appears only once docs itself is opened.
    ChangeDirDialogTest() {
        dir("docs");
        dir("mail");
        dir(".hidden");
        file("letter.txt");
        dir("docs/old");
    }
    // The tree's entries from the test's own directory on (the ones above
    // depend on where the system keeps temporary files).
    std::vector<std::string> treeBelowCwd(const ui::ChangeDirDialog& d) const {
        const std::vector<std::string> all = items(*d.tree());
        // The number of slashes is the number of entries above the test's directory. With
        // "/tmp/t1" it is 2: "/" and "tmp" are skipped and the result starts at "t1".
        const std::size_t depth = static_cast<std::size_t>(std::count(cwd.begin(), cwd.end(), '/'));
        return {all.begin() + static_cast<long>(depth), all.end()};
    }
    // Runs the dialog on the application with `keys`, then Esc for every
    // box or dialog still open; returns what ended it and the boxes' texts.
    ui::Command run(ui::ChangeDirDialog& d, std::initializer_list<ui::KeyCode> keys,
                    std::vector<std::string>* screens = nullptr) {
        // These keys go behind whatever the test has queued already.
        backend.pushKeys(keys);
        // Called when no key is left. Each call records the screen before its Esc, so an open box
        // is seen first and the dialog under it at the next call. The vector belongs to the caller
        // and has to outlive the run.
        backend.onExhausted = [screens](ui::MemoryBackend& b) {
            if (screens != nullptr) {
                std::string text;
                for (const std::string& line : ui::renderText(b.screen, {20, 8, 60, 17})) {
                    text += line + "\n";
                }
                screens->push_back(text);
            }
            b.pushKey(kb::kEsc);
        };
        return app.execView(&d);
    }
    void type(const std::string& text) { backend.pushText(text); }
};

TEST_F(ChangeDirDialogTest, OpensOnTheCurrentDirectoryWithItsPathAndSubdirectories) {
    ui::ChangeDirDialog d(kHistoryId);
    EXPECT_EQ(d.nameLine()->text(), cwd);
    EXPECT_EQ(d.treeDirectory(), cwd);
    EXPECT_EQ(items(*d.tree()).front(), "/");
    const std::string name = cwd.substr(cwd.rfind('/') + 1);
    // The root's children have no indent and each level below adds two blanks. For "/tmp/t1", with
    // two slashes, that gives 2 * (2 - 1) = 2.
    const std::string indent(
        2 * (static_cast<std::size_t>(std::count(cwd.begin(), cwd.end(), '/')) - 1), ' ');
    EXPECT_EQ(treeBelowCwd(d),
              (std::vector<std::string>{indent + "└─┬" + name, indent + "  ├──docs",
                                        indent + "  └──mail"}));
    EXPECT_EQ(d.tree()->itemText(d.tree()->focusedItem()), indent + "└─┬" + name);
    EXPECT_TRUE(d.nameLine()->focused());
}

TEST_F(ChangeDirDialogTest, ChdirShowsTheTypedDirectoryWithoutMakingItCurrent) {
    ui::ChangeDirDialog d(kHistoryId);
    // End puts the cursor behind the path the line opens with, so the typing adds to it instead of
    // replacing it.
    backend.pushKey(kb::kEnd);
    type("/docs");
    // Alt+C moves the tree but does not end the dialog; the cmCancel comes from the Esc sent once
    // the keys have run out.
    EXPECT_EQ(run(d, {ui::altCode('c')}), ui::cmCancel);
    EXPECT_EQ(d.treeDirectory(), cwd + "/docs");
    EXPECT_EQ(d.nameLine()->text(), cwd + "/docs");
    // Cutting at the last corner drops the indent, whose length depends on how deep the test's
    // directory lies.
    EXPECT_EQ(items(*d.tree()).back().substr(items(*d.tree()).back().rfind("└")), "└──old");
    EXPECT_EQ(os::currentDirectory(), cwd);
}

TEST_F(ChangeDirDialogTest, ChoosingATreeEntryMovesTheTreeAndRevertGoesBack) {
    ui::ChangeDirDialog d(kHistoryId);
    d.tree()->focus();
    d.tree()->focusItem(d.tree()->count() - 1);  // mail
    d.beginModal();
    const auto press = [&d](ui::KeyCode k) {
        Event e = Event::key(k);
        d.handleEvent(e);
    };
    press(kb::kEnter);
    EXPECT_EQ(d.treeDirectory(), cwd + "/mail");
    EXPECT_EQ(d.nameLine()->text(), cwd + "/mail");

    d.tree()->focusItem(1);  // the first directory below the root
    press(kb::kEnter);
    // For "/tmp/t1" the slash after the first name is at 4, so substr(1, 3) gives "tmp" and the
    // tree is expected at "/tmp".
    EXPECT_EQ(d.treeDirectory(), "/" + cwd.substr(1, cwd.find('/', 1) - 1));

    // Two moves were made since the dialog opened, and one Revert takes back both: it returns to
    // the starting directory, not to the previous one.
    press(ui::altCode('r'));
    EXPECT_EQ(d.treeDirectory(), cwd);
    EXPECT_EQ(d.nameLine()->text(), cwd);

    d.tree()->focusItem(d.tree()->count() - 2);  // docs
    Event click = doubleClick(itemPoint(*d.tree(), d.tree()->focusedItem(), d.tree()->width()));
    d.handleEvent(click);
    EXPECT_EQ(d.treeDirectory(), cwd + "/docs");
    EXPECT_EQ(os::currentDirectory(), cwd);
}

TEST_F(ChangeDirDialogTest, OkMakesTheNamedDirectoryCurrent) {
    ui::ChangeDirDialog d(kHistoryId);
    backend.pushKeys({kb::kEnd});
    type("/docs/../mail");
    EXPECT_EQ(run(d, {kb::kEnter}), ui::cmOK);
    EXPECT_EQ(os::currentDirectory(), cwd + "/mail");
    // The history keeps the text as it was typed, although the directory entered is the normalised
    // one.
    EXPECT_EQ(ui::historyEntries(kHistoryId).front(), cwd + "/docs/../mail");
}

TEST_F(ChangeDirDialogTest, ARelativeNameIsTakenAgainstTheTreesDirectory) {
    ui::ChangeDirDialog d(kHistoryId);
    backend.pushKeys({kb::kEnd});
    type("/docs");
    backend.pushKey(ui::altCode('c'));
    // Clears the line after Chdir has put the new path there: the length of cwd plus the five
    // characters of "/docs".
    for (std::size_t i = 0; i < cwd.size() + 5; ++i) {
        backend.pushKey(kb::kBack);
    }
    type("old");
    EXPECT_EQ(run(d, {ui::altCode('o')}), ui::cmOK);
    // The process was still in cwd when Ok was pressed, and cwd has no "old"; the name resolves
    // only against docs, where the tree stood.
    EXPECT_EQ(os::currentDirectory(), cwd + "/docs/old");
}

struct InvalidCase {
    const char* name;  // typed after the test's directory
    const char* why;
};

inline void PrintTo(const InvalidCase& c, std::ostream* out) {
    *out << c.name;
}

class InvalidDirectories : public ChangeDirDialogTest,
                           public testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidDirectories, GiveTheBoxAndChangeNothing) {
    // Ok and Chdir have to refuse the same names, each tried on a new dialog.
    for (const ui::KeyCode button : {ui::altCode('o'), ui::altCode('c')}) {
        ui::ChangeDirDialog d(kHistoryId);
        backend.pushKey(kb::kEnd);
        type(GetParam().name);
        std::vector<std::string> screens;
        EXPECT_EQ(run(d, {button}, &screens), ui::cmCancel) << GetParam().why;
        // Stops here on a mismatch, because screens[0] is read next.
        ASSERT_EQ(screens.size(), 2u) << GetParam().why;  // the box, then the dialog
        EXPECT_NE(screens[0].find("Invalid directory."), std::string::npos) << screens[0];
        EXPECT_EQ(os::currentDirectory(), cwd);
        EXPECT_EQ(d.treeDirectory(), cwd);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, InvalidDirectories,
                         testing::Values(InvalidCase{"/missing", "does not exist"},
                                         InvalidCase{"/letter.txt", "a file"},
                                         InvalidCase{"/docs/\x01\x1b[2J", "control bytes"}));

// A directory with more subdirectories than the tree's budget takes shows
// those that fitted, after the "Too many files." box.
TEST_F(ChangeDirDialogTest, TooManySubdirectoriesAreReportedAndWhatFittedIsShown) {
    for (const char* name : {"s1", "s2", "s3", "s4"}) {
        dir(std::string("docs/old/") + name);
    }
    ui::ChangeDirDialog d(kHistoryId);
    // Room for two names of two bytes, which is what "s1" to "s4" are. It is set before the run,
    // so that the read started by Chdir is already held to it.
    d.tree()->setMemoryBudget(2 * ui::DirListing::entryCost(2));
    backend.pushKey(kb::kEnd);
    type("/docs/old");
    std::vector<std::string> screens;
    EXPECT_EQ(run(d, {ui::altCode('c')}, &screens), ui::cmCancel);
    ASSERT_EQ(screens.size(), 2u);  // the box, then the dialog
    EXPECT_NE(screens[0].find("Too many files."), std::string::npos) << screens[0];
    EXPECT_EQ(screens[1].find("Too many files."), std::string::npos) << screens[1];
    EXPECT_EQ(d.treeDirectory(), cwd + "/docs/old");
    const std::vector<std::string> below = treeBelowCwd(d);
    ASSERT_EQ(below.size(), 5u);  // the test's directory, docs, old and two of its four
    // Which two of the four fitted depends on the order the file system returns them in, so only
    // the common first letter is checked.
    EXPECT_NE(below[3].find("├──s"), std::string::npos) << below[3];
    EXPECT_NE(below[4].find("└──s"), std::string::npos) << below[4];
}

}  // namespace
