// Every command code of the shell, checked at compile time to be distinct.
// They are numbered by hand in the headers of the layers that send them; a
// new one goes into this list too.

#include "app/menu_commands.h"
#include "files/file_actions.h"
#include "keys/key_input_line.h"
#include "ui/change_dir_dialog.h"
#include "ui/commands.h"
#include "ui/file_dialog.h"
#include "util/all_distinct.h"

namespace tambrilo {
namespace {

constexpr ui::Command kCommandCodes[] = {
    // the windowing layer's (ui/commands.h, ui/file_dialog.h, ui/change_dir_dialog.h)
    ui::cmNone, ui::cmQuit, ui::cmMenu, ui::cmClose, ui::cmOK, ui::cmCancel, ui::cmYes, ui::cmNo,
    ui::cmFileChosen, ui::cmDirOK, ui::cmDirChdir, ui::cmDirRevert, ui::cmDirChosen,
    // the menus' and hot keys' (app/menu_commands.h)
    cmAbout, cmChangeDir, cmSelectFile, cmRemoveKey, cmFingerprint, cmViewKeyring, cmEditUserId,
    cmGenerateKey, cmSwitchKey, cmSignKey, cmEditTrust, cmExtractKey, cmDosShell, cmDirectories,
    cmSaveOptions, cmExternalPrograms, cmMessageEditor, cmVideoConfig, cmSwapping,
    // the file-selection dialog's buttons (files/file_actions.h)
    cmEncrypt, cmDecrypt, cmAddKey, cmViewFile, cmEditFile,
    // the key input lines' (keys/key_input_line.h)
    cmPickKey};

static_assert(util::allDistinct(kCommandCodes), "two commands share a code");

}  // namespace
}  // namespace tambrilo
