/*
 * Shows a dialog with a user id and a keyring choice, then hands the answers to the pgp runner.
 * The record is read back in the order of the controls, so the user-id line must stay ahead of the
 * radio buttons.
 */
#include "keys/key_user_id_dialog.h"

#include "keys/key_arguments.h"
#include "keys/key_input_line.h"
#include "keys/key_user_id_data.h"
#include "run/program_runner.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog_answers.h"
#include "ui/label.h"
#include "util/dialog_title.h"

namespace tambrilo {
namespace {

constexpr std::size_t kUserIdLength = 80;

}  // namespace

TKeyUserIdDialog::TKeyUserIdDialog(std::string_view title)
    : ui::Dialog({15, 5, 65, 15}, util::dialogTitle(title)) {
    // The function reads keyring_ only when it is called, so it can be given before the radio
    // buttons exist and follows the current choice.
    auto* userId = add<TKeyInputLine>(
        ui::Rect{2, 3, 48, 4}, kUserIdLength, [this] { return KeyringFile(keyring_->value()); },
        false);
    add<ui::Label>(ui::Rect{2, 2, 25, 3}, "~U~serId:", userId);
    keyring_ = add<ui::RadioButtons>(
        ui::Rect{2, 6, 22, 8}, std::vector<std::string>{"~P~ublic keyring", "~S~ecret keyring"});
    add<ui::Label>(ui::Rect{2, 5, 25, 6}, "~K~eyring:", keyring_);
    add<ui::Button>(ui::Rect{38, 5, 48, 7}, "~O~k", ui::cmOK);
    add<ui::Button>(ui::Rect{38, 7, 48, 9}, "~C~ancel", ui::cmCancel);
    focusFirst();
}

void KeyUserIdDialog(ui::Application& app, const std::string& title, const std::string& option) {
    TKeyUserIdDialog dialog(title);
    // Only Ok runs the command, as it always has; KeyUserIdData takes the
    // answers however the dialog closed.
    const ui::DialogAnswers answers = ui::askDialog(app, dialog, ui::Accepting::OkOnly);
    KeyUserIdData = keyUserIdDataFromRecord(answers.record);
    // Even after Ok, keyUserIdRuns can turn these answers down for the option.
    if (answers.accepted && keyUserIdRuns(option, KeyUserIdData)) {
        RunPgp(keyUserIdArguments(option, KeyUserIdData));
    }
}

}  // namespace tambrilo
