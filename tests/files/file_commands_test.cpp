/*
 * Runs FileSelection and ChangeDir against a real temporary directory and checks how they use the
 * current directory of the process. The fixture moves the process into that directory and back out
 * at the end. Keys are queued before a command is called, because the call returns only once its
 * dialog is closed; selectFile therefore looks at the open dialog from the handler that runs when
 * the keys are used up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "files/file_commands.h"
#include "files/file_select_dialog.h"
#include "os/current_dir.h"
#include "ui/file_list.h"
#include "ui/input_line.h"
#include "ui/memory_backend.h"
#include "util/temp_dir.h"

// The two commands of the application object that open the file dialogs.
namespace tambrilo {
namespace {

namespace kb = ui::kb;

class FileCommandsTest : public testing::Test {
  protected:
    // The old directory is recorded before the body changes it. The destructor goes back there
    // before the members are destroyed, so the process has left the temporary directory by the
    // time dir goes away.
    FileCommandsTest() : previous_(os::currentDirectory()) {
        EXPECT_EQ(os::changeDirectory(dir.path()), 0);
        // Read back from the system, so that the comparisons use the spelling that
        // currentDirectory reports.
        cwd = os::currentDirectory();
        std::ofstream(cwd + "/letter.txt") << "x";
        EXPECT_EQ(mkdir((cwd + "/sub").c_str(), 0755), 0);
        std::ofstream(cwd + "/sub/inner.asc") << "x";
    }
    ~FileCommandsTest() override { EXPECT_EQ(os::changeDirectory(previous_), 0); }

    // What the open file dialog shows once the scripted keys are used up.
    struct Shown {
        std::string name;
        std::string directory;
        std::vector<std::string> items;
    };
    // Opens File > Select; looks at it after `keys`, then closes it with Esc.
    Shown selectFile(std::initializer_list<ui::KeyCode> keys) {
        Shown shown;
        backend.pushKeys(keys);
        backend.onExhausted = [this, &shown](ui::MemoryBackend& b) {
            auto* d = dynamic_cast<TFileSelectDialog*>(app.desktop()->current());
            ASSERT_NE(d, nullptr);
            shown.name = d->nameLine()->text();
            shown.directory = d->directory();
            for (std::size_t i = 0; i < d->fileList()->count(); ++i) {
                shown.items.push_back(d->fileList()->itemText(i));
            }
            b.pushKey(kb::kEsc);
            // The handler refers to shown, which ends with this call, so it must not stay
            // installed for a later dialog.
            b.onExhausted = nullptr;
        };
        FileSelection(app);
        return shown;
    }

    ::testing_support::TempDir dir;
    std::string cwd;
    ui::MemoryBackend backend;
    ui::Application app{backend, 3};

  private:
    std::string previous_;
};

TEST_F(FileCommandsTest, EveryOpeningStartsWithTheWildcardAndTheCurrentDirectory) {
    SelectedFile = "old";
    // Tab goes to the list, Down moves from letter.txt to sub/, and Enter lists that directory.
    const Shown first = selectFile({kb::kTab, kb::kDown, kb::kEnter});  // into sub/
    EXPECT_EQ(first.directory, cwd + "/sub");
    EXPECT_EQ(first.name, "inner.asc");
    EXPECT_EQ(SelectedFile, "*.*");

    // Walking into sub/ inside the dialog did not change the directory of the process, so the next
    // opening lists the starting one again, files first, then directories, then the parent.
    const Shown second = selectFile({});
    EXPECT_EQ(second.name, "*.*");
    EXPECT_EQ(second.directory, cwd);
    EXPECT_EQ(second.items, (std::vector<std::string>{"letter.txt", "sub/", ".."}));
}

TEST_F(FileCommandsTest, TheDirectoryChangedToIsTheOneListedNext) {
    // The line opens with the current directory in it. End puts the cursor behind that text, so
    // the typed part extends the path instead of replacing it.
    backend.pushKey(kb::kEnd);
    backend.pushText("/sub");
    backend.pushKey(kb::kEnter);
    ChangeDir(app);
    EXPECT_EQ(os::currentDirectory(), cwd + "/sub");
    const Shown shown = selectFile({});
    EXPECT_EQ(shown.directory, cwd + "/sub");
    EXPECT_EQ(shown.items, (std::vector<std::string>{"inner.asc", ".."}));
}

TEST_F(FileCommandsTest, ChangeDirClosedWithoutOkChangesNothing) {
    backend.pushKey(kb::kEnd);
    backend.pushText("/sub");
    backend.pushKey(kb::kEsc);
    ChangeDir(app);
    EXPECT_EQ(os::currentDirectory(), cwd);
}

}  // namespace
}  // namespace tambrilo
