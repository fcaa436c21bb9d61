#include "keys/extract_key_dialog.h"

#include "keys/key_arguments.h"
#include "keys/key_user_id_dialog.h"
#include "run/program_runner.h"

namespace tambrilo {
namespace {

constexpr const char* kExtractTitle = "Key eXtraction options";

}  // namespace

TKeyUserIdData ExtractKeyData;

void ExtractKeyDialog(ui::Application& app) {
    TKeyUserIdDialog dialog(kExtractTitle);
    if (app.execView(&dialog) == ui::cmCancel) {
        return;
    }
    ExtractKeyData = keyUserIdDataFromRecord(dialog.getData());
    if (ExtractKeyData.UserId.empty()) {
        return;
    }
    RunPgp(extractKeyArguments(ExtractKeyData));
    ExtractKeyData = TKeyUserIdData{};
}

}  // namespace tambrilo
