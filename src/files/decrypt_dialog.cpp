/*
 * Asks how a file is to be decrypted and then runs PGP on it. DecryptOptions shows the dialog,
 * turns its record into DecryptData and, unless cancelled, passes that on to RunDecryption, which
 * builds the arguments and starts the program.
 */
#include "files/decrypt_dialog.h"

#include "files/decrypt_arguments.h"
#include "files/decrypt_data.h"
#include "run/program_runner.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog_answers.h"
#include "ui/label.h"
#include "util/dialog_title.h"

namespace tambrilo {
namespace {

constexpr const char* kTitlePrefix = "Decryption options for ";

}  // namespace

TDecryptDialog::TDecryptDialog(const std::string& fileName)
    : ui::Dialog({8, 6, 70, 17}, util::dialogTitle(kTitlePrefix + fileName)) {
    // The buttons are added before the check boxes, and decryptDataFromRecord reads them back in
    // that order. Within each group the row is the value: "Send output to Screen" is row 1, as is
    // OutputToScreen.
    auto* output = add<ui::RadioButtons>(
        ui::Rect{2, 3, 29, 5},
        std::vector<std::string>{"Send output to ~D~isk", "Send output to ~S~creen"});
    add<ui::Label>(ui::Rect{2, 2, 20, 3}, "~O~utput options:", output);
    auto* options = add<ui::CheckBoxes>(
        ui::Rect{2, 7, 30, 9},
        std::vector<std::string>{"~K~eep original filename", "~L~eave signature intact"});
    add<ui::Label>(ui::Rect{2, 6, 20, 7}, "~F~ile options:", options);
    add<ui::Button>(ui::Rect{48, 2, 58, 4}, "~O~k", ui::cmOK);
    add<ui::Button>(ui::Rect{48, 4, 58, 6}, "~C~ancel", ui::cmCancel);
    focusFirst();
}

void RunDecryption(const std::string& fileName, TDecryptData data) {
    const std::string file = fileName;
    RunPgp(DecryptArguments(file, data));
}

void DecryptOptions(ui::Application& app, const std::string& fileName) {
    TDecryptDialog dialog(fileName);
    // Anything but Cancel decrypts, as it always has; DecryptData takes the
    // answers however the dialog closed.
    const ui::DialogAnswers answers = ui::askDialog(app, dialog, ui::Accepting::AllButCancel);
    // Stored before the test, so cancelled answers are kept too. They are not fed into the next
    // dialog, which is opened without a starting record.
    DecryptData = decryptDataFromRecord(answers.record);
    if (answers.accepted) {
        RunDecryption(fileName, DecryptData);
    }
}

}  // namespace tambrilo
