#include "app/shell_commands.h"

#include "app/about_box.h"
#include "app/menu_commands.h"
#include "files/file_commands.h"
#include "keys/key_commands.h"
#include "run/shell_programs.h"
#include "settings/directory_dialog.h"
#include "settings/external_programs_dialog.h"
#include "settings/save_options.h"
#include "settings/swap_dialog.h"
#include "settings/video_dialog.h"

// The one place where the shell's commands meet the subsystems that carry
// them out.

namespace tambrilo {

CommandTable shellCommands() {
    return {
        {cmAbout, "ShowAbout", ShowAbout},
        {cmSelectFile, "FileSelection", FileSelection},
        {cmChangeDir, "ChangeDir", ChangeDir},
        {cmMessageEditor, "editMessage", editMessage},
        {cmDosShell, "DosShell", DosShell},
        // Keys are added from the file-selection dialog.
        {cmAddKey, "selectKeyFile", selectKeyFile},
        {cmRemoveKey, "removeKey", removeKey},
        {cmSwitchKey, "switchKey", switchKey},
        {cmFingerprint, "viewFingerprint", viewFingerprint},
        {cmViewKeyring, "viewKeyring", viewKeyring},
        {cmEditUserId, "editUserId", editUserId},
        {cmEditTrust, "editTrust", editTrust},
        {cmSignKey, "signKey", signKey},
        {cmExtractKey, "extractKey", extractKey},
        {cmGenerateKey, "GenerateKeyPair", GenerateKeyPair},
        {cmDirectories, "DirectorySetup", DirectorySetup},
        {cmSwapping, "SwappingOptions", SwappingOptions},
        {cmExternalPrograms, "ExternalPrograms", ExternalPrograms},
        {cmVideoConfig, "VideoConfiguration", VideoConfiguration},
        {cmSaveOptions, "SaveSettings", SaveSettings},
    };
}

}  // namespace tambrilo
