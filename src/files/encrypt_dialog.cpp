/*
 * Asks how a file is to be encrypted or signed and then runs PGP on it. EncryptOptions opens the
 * dialog with default answers, stores what comes back in EncryptData and, if Ok closed it, calls
 * RunEncryption, which builds the argument string and starts the program.
 */
#include "files/encrypt_dialog.h"

#include "files/encrypt_arguments.h"
#include "keys/key_input_line.h"
#include "keys/keyring_file.h"
#include "run/program_runner.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog_answers.h"
#include "ui/label.h"
#include "ui/static_text.h"
#include "util/dialog_title.h"

namespace tambrilo {
namespace {

constexpr const char* kTitlePrefix = "Encryption options for ";
constexpr std::size_t kRecipientsLength = 255;

// The file options and their explanations, in bit order.
const std::vector<std::string> kFileOptionBoxes = {
    "~R~adix-64 format", "~A~SCII source", "~W~ipe original file", "For recipients e~y~es only",
    "Encrypt signed file"};
// Entry for entry these belong to kFileOptionBoxes, whose order in turn is that of the bits in
// EncryptFileOptions and of the letters in EncryptArguments. A change to one list has to be made
// in all of them.
const std::vector<std::string> kFileOptionTexts = {
    "Needed when using PGP for E-mail", "Useful for inter-system portability",
    "Caution! File will be unrecoverable", "Decrypted output cannot be stored",
    "Only useful when signing a file"};

}  // namespace

TEncryptDialog::TEncryptDialog(const std::string& fileName)
    : ui::Dialog({5, 3, 75, 21}, util::dialogTitle(kTitlePrefix + fileName)) {
    // Recipients, kind of key and file options must be added in this order, because the record is
    // filled and read by position. The keyring is given as a function, so its path is worked out
    // when the line calls it and not while the dialog is being built.
    auto* recipients = add<TKeyInputLine>(
        ui::Rect{2, 3, 39, 4}, kRecipientsLength, [] { return KeyringFile(kPublicKeyring); }, true);
    add<ui::Label>(ui::Rect{2, 2, 24, 3}, "Recipient(s) ~N~ame(s):", recipients);
    // The row is the stored value: Sign is 0, Public key 1 and Conventional 2, as in KeyKinds.
    auto* kind = add<ui::RadioButtons>(
        ui::Rect{2, 6, 42, 9},
        std::vector<std::string>{"Only ~S~ign it with your secret key", "~P~ublic key",
                                 "Conventional One-way ~E~ncryption"});
    add<ui::Label>(ui::Rect{2, 5, 22, 6}, "~K~ind of key to use:", kind);
    auto* options = add<ui::CheckBoxes>(ui::Rect{2, 11, 32, 16}, kFileOptionBoxes);
    add<ui::Label>(ui::Rect{2, 10, 25, 11}, "~F~ile options:", options);
    // Puts each explanation beside its check box: row 0 takes screen row 11 and row 4 takes row
    // 15, which together span the boxes' rectangle from 11 to 16.
    for (int row = 0; row < static_cast<int>(kFileOptionTexts.size()); ++row) {
        add<ui::StaticText>(ui::Rect{33, 11 + row, 68, 12 + row},
                            kFileOptionTexts[static_cast<std::size_t>(row)]);
    }
    add<ui::Button>(ui::Rect{54, 2, 64, 4}, "~O~k", ui::cmOK);
    add<ui::Button>(ui::Rect{54, 4, 64, 6}, "~C~ancel", ui::cmCancel);
    focusFirst();
}

void TEncryptDialog::RunEncryption(const std::string& fileName, const TEncryptData& data) {
    const std::string file = fileName;
    const TEncryptData answers = data;
    RunPgp(EncryptArguments(file, answers));
}

void EncryptOptions(ui::Application& app, const std::string& fileName) {
    TEncryptDialog dialog(fileName);
    // Only Ok encrypts, as it always has; EncryptData takes the answers
    // however the dialog closed.
    const ui::DialogAnswers answers =
        ui::askDialog(app, dialog, ui::Accepting::OkOnly, toRecord(TEncryptData{}));
    // Each dialog starts from a fresh TEncryptData, with a public key and no options, and not from
    // the answers stored here.
    EncryptData = encryptDataFromRecord(answers.record);
    if (answers.accepted) {
        dialog.RunEncryption(fileName, EncryptData);
    }
}

}  // namespace tambrilo
