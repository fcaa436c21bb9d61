/*
 * Asks which keyring is to receive the keys of a file, then runs PGP with the answer. The dialog
 * class only lays out the controls; executeAddKeysDialog runs it, reads the keyring number from
 * its record and hands that to addKeysArguments.
 */
#include "keys/add_keys_dialog.h"

#include <cstddef>

#include "keys/key_arguments.h"
#include "run/program_runner.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/dialog_answers.h"
#include "ui/label.h"
#include "util/dialog_title.h"

namespace tambrilo {
namespace {

constexpr const char* kTitlePrefix = "Add keys in ";
constexpr const char* kTitleSuffix = " to your keyring";

class TAddKeysDialog : public ui::Dialog {
  public:
    explicit TAddKeysDialog(const std::string& name)
        : ui::Dialog({15, 6, 65, 13}, util::dialogTitle(kTitlePrefix + name + kTitleSuffix)) {
        // The chosen number goes on to KeyringFile unchanged, so the order of these labels has to
        // agree with its numbering.
        auto* keyring =
            add<ui::RadioButtons>(ui::Rect{2, 3, 22, 5},
                                  std::vector<std::string>{"~P~ublic keyring", "~S~ecret keyring"});
        add<ui::Label>(ui::Rect{2, 2, 25, 3}, "~K~eyring:", keyring);
        add<ui::Button>(ui::Rect{38, 2, 48, 4}, "~O~k", ui::cmOK);
        add<ui::Button>(ui::Rect{38, 4, 48, 6}, "~C~ancel", ui::cmCancel);
        focusFirst();
    }
};

}  // namespace

void executeAddKeysDialog(ui::Application& app, const std::string& name, const std::string& file) {
    TAddKeysDialog dialog(name);
    // Anything but Cancel adds the keys, as it always has.
    const ui::DialogAnswers answers = ui::askDialog(app, dialog, ui::Accepting::AllButCancel);
    if (!answers.accepted) {
        return;
    }
    // Reading position in the record; the keyring is the first answer taken from it.
    std::size_t next = 0;
    RunPgp(addKeysArguments(file, ui::takeNumber(answers.record, next)));
}

}  // namespace tambrilo
