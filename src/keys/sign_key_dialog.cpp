#include "keys/sign_key_dialog.h"

#include "keys/key_arguments.h"
#include "keys/key_input_line.h"
#include "keys/keyring_file.h"
#include "keys/sign_key_data.h"
#include "run/program_runner.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "util/dialog_title.h"

namespace tambrilo {
namespace {

constexpr std::size_t kUserIdLength = 80;
constexpr const char* kNoOwnUserIdText = "Sorry, but you forgot to mention your own userId";

class TSignKeyDialog : public ui::Dialog {
  public:
    explicit TSignKeyDialog(const std::string& title)
        : ui::Dialog({8, 6, 72, 15}, util::dialogTitle(title)) {
        auto* signUserId = add<TKeyInputLine>(
            ui::Rect{2, 3, 50, 4}, kUserIdLength, [] { return KeyringFile(kPublicKeyring); },
            false);
        add<ui::Label>(ui::Rect{2, 2, 50, 3},
                       "~U~serId who's key is to be signed and certified:", signUserId);
        auto* ownUserId = add<TKeyInputLine>(
            ui::Rect{2, 6, 50, 7}, kUserIdLength, [] { return KeyringFile(kSecretKeyring); },
            false);
        add<ui::Label>(ui::Rect{2, 5, 50, 6}, "~Y~our userId:", ownUserId);
        add<ui::Button>(ui::Rect{52, 2, 62, 4}, "~O~k", ui::cmOK);
        add<ui::Button>(ui::Rect{52, 4, 62, 6}, "~C~ancel", ui::cmCancel);
        focusFirst();
    }
};

}  // namespace

void SignKeyDialog(ui::Application& app, const std::string& title, const std::string& option) {
    TSignKeyDialog dialog(title);
    dialog.setData(toRecord(SignKeyData));
    if (app.execView(&dialog) == ui::cmCancel) {
        return;
    }
    SignKeyData = signKeyDataFromRecord(dialog.getData());
    if (signKeyRuns(option, SignKeyData)) {
        RunPgp(signKeyArguments(option, SignKeyData));
    } else {
        ui::messageBox(app, kNoOwnUserIdText, ui::MessageKind::Warning, ui::mb::kOk);
    }
}

}  // namespace tambrilo
