#include "keys/extract_key_dialog.h"

#include "keys/key_arguments.h"
#include "keys/key_user_id_dialog.h"
#include "run/program_runner.h"
#include "ui/dialog_answers.h"

namespace tambrilo {
namespace {

constexpr const char* kExtractTitle = "Key eXtraction options";

}  // namespace

TKeyUserIdData ExtractKeyData;

void ExtractKeyDialog(ui::Application& app) {
    TKeyUserIdDialog dialog(kExtractTitle);
    // Anything but Cancel extracts, as it always has; a cancelled dialog
    // leaves ExtractKeyData as it was.
    const ui::DialogAnswers answers = ui::askDialog(app, dialog, ui::Accepting::AllButCancel);
    if (!answers.accepted) {
        return;
    }
    ExtractKeyData = keyUserIdDataFromRecord(answers.record);
    if (ExtractKeyData.UserId.empty()) {
        return;
    }
    RunPgp(extractKeyArguments(ExtractKeyData));
    ExtractKeyData = TKeyUserIdData{};
}

}  // namespace tambrilo
