#include "keys/sign_key_dialog.h"

#include <ctime>

#include "keys/key_arguments.h"
#include "keys/key_input_line.h"
#include "keys/key_list.h"
#include "keys/keyring_file.h"
#include "keys/sign_key_data.h"
#include "run/program_runner.h"
#include "settings/key_directory.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/dialog_answers.h"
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

// The key id of the secret keyring's only key, when it holds exactly one
// and was read whole: the key that certifies when no own user id is given,
// as gpg's default key would. Empty otherwise.
std::string onlySecretKey() {
    const TKeyList ring = TKeyList::load(KeyringFile(kSecretKeyring), std::time(nullptr));
    if (ring.keys().size() != 1 || !ring.message().empty()) {
        return {};
    }
    return keyIdWord(ring.keys().front().keyId);
}

}  // namespace

void SignKeyDialog(ui::Application& app, const std::string& title, const std::string& option) {
    TSignKeyDialog dialog(title);
    // Anything but Cancel certifies, as it always has; a cancelled dialog
    // leaves SignKeyData as it was.
    const ui::DialogAnswers asked =
        ui::askDialog(app, dialog, ui::Accepting::AllButCancel, toRecord(SignKeyData));
    if (!asked.accepted) {
        return;
    }
    SignKeyData = signKeyDataFromRecord(asked.record);
    TSignKeyData answers = SignKeyData;  // the default key is not kept as typed
    // On a GnuPG home, gpg.conf's default key (else gpg's first secret key)
    // signs when no own user id is given: "-u" is left out.
    const bool homeSigns = keyStoreInUse() == openpgp::KeyStoreKind::GnupgHome;
    if (!homeSigns && !signKeyRuns(option, answers)) {
        answers.OwnUserId = onlySecretKey();
    }
    if (homeSigns || signKeyRuns(option, answers)) {
        RunPgp(signKeyArguments(option, answers));
    } else {
        ui::messageBox(app, kNoOwnUserIdText, ui::MessageKind::Warning, ui::mb::kOk);
    }
}

}  // namespace tambrilo
