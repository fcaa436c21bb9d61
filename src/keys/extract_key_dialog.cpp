#include "keys/extract_key_dialog.h"

#include "keys/key_arguments.h"
#include "keys/key_user_id_dialog.h"
#include "run/program_runner.h"

namespace tambrilo {
namespace {

constexpr const char* ExtractTitle = "Key eXtraction options";

}  // namespace

TKeyUserIdData ExtractKeyData;

void ExtractKeyDialog(ui::Application& app) {
    TKeyUserIdDialog dialog(ExtractTitle);
    if (app.execView(&dialog) == ui::cmCancel) {
        return;
    }
    ExtractKeyData = KeyUserIdDataFromRecord(dialog.getData());
    if (ExtractKeyData.UserId.empty()) {
        return;
    }
    RunPgp(ExtractKeyArguments(ExtractKeyData));
    ExtractKeyData = TKeyUserIdData{};
}

}  // namespace tambrilo
