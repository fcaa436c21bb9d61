/*
 * Builds the table that TShellApp searches when a command reaches it. Each row pairs a command
 * code with a function that takes the application, so a new menu item needs its code, its menu row
 * and a row here.
 */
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
    // cmQuit has no row, since its code belongs to the windowing layer. The search stops at the
    // first match, so a second row for the same code would never run.
    return {
        {cmAbout, ShowAbout},
        {cmSelectFile, FileSelection},
        {cmChangeDir, ChangeDir},
        {cmMessageEditor, editMessage},
        {cmDosShell, DosShell},
        // Keys are added from the file-selection dialog.
        {cmAddKey, selectKeyFile},
        {cmRemoveKey, removeKey},
        {cmSwitchKey, switchKey},
        {cmFingerprint, viewFingerprint},
        {cmViewKeyring, viewKeyring},
        {cmEditUserId, editUserId},
        {cmEditTrust, editTrust},
        {cmSignKey, signKey},
        {cmExtractKey, extractKey},
        {cmGenerateKey, GenerateKeyPair},
        {cmDirectories, DirectorySetup},
        {cmSwapping, SwappingOptions},
        {cmExternalPrograms, ExternalPrograms},
        {cmVideoConfig, VideoConfiguration},
        {cmSaveOptions, SaveSettings},
    };
}

}  // namespace tambrilo
