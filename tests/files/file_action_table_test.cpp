// The file-selection dialog's action table: which operation each action
// button reaches, and the Add key operation's use of the chosen file.

#include "files/file_action_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "files/decrypt_dialog.h"
#include "files/encrypt_dialog.h"
#include "files/file_actions.h"
#include "harness/dialog_fixture.h"

namespace tambrilo {
namespace {

// Compared by the function each entry holds, so that two actions swapped in
// the table, or an entry wrapped in something else, fail.
TEST(FileActionTable, EachButtonReachesItsOwnOperation) {
    const std::pair<ui::Command, FileAction> expected[] = {
        {cmAddKey, AddKeysDialog}, {cmEncrypt, EncryptOptions}, {cmDecrypt, DecryptOptions},
        {cmViewFile, viewFile},    {cmEditFile, editFile},
    };
    const FileActionTable table = fileActions();
    ASSERT_EQ(table.size(), std::size(expected));
    for (const auto& [command, operation] : expected) {
        std::vector<FileAction> reached;
        for (const FileActionEntry& entry : table) {
            if (entry.command == command) {
                const FileAction* function = entry.action.target<FileAction>();
                reached.push_back(function != nullptr ? *function : nullptr);
            }
        }
        EXPECT_EQ(reached, std::vector<FileAction>{operation}) << "command " << command;
    }
}

using AddKeysAction = testing_support::DialogTest;

// The title names the file by the part behind its last slash; PGP is given
// the whole path.
TEST_F(AddKeysAction, TitlesTheDialogWithTheNameAndAddsTheWholeFile) {
    const std::string file = runner.root() + "/mail box/keys.asc";
    whenOpen(
        [](ui::Dialog& dialog) {
            EXPECT_EQ(dialog.title(), "Add keys in keys.asc to your keyring");
        },
        ui::kb::kAltO);
    AddKeysDialog(app, file);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-ka", file, publicRing()}));
}

}  // namespace
}  // namespace tambrilo
