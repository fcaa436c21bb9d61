/*
 * Describes the menu bar and the status line as plain data, which TShellApp's builders hand to the
 * windowing layer. An item carries only a command code; choosing it leads to an action through the
 * table in shellCommands, or through the windowing layer for its own codes.
 */
#include "app/shell_menus.h"

#include "app/menu_commands.h"

namespace tambrilo {

namespace kb = ui::kb;
using ui::MenuItem;

namespace {

// Item text, key text, hot key, command: top to bottom as the menus show them.

ui::Menu systemMenu() {
    return {"~≡~ ",
            {
                {"~A~bout...", "", kb::kAltA, cmAbout},
            }};
}

// Key text and hot key are separate fields: Select shows no key text yet has Alt-S, while Dosshell
// spells out its Ctrl-F10. Changing a key that is spelled out means changing both.
ui::Menu fileMenu() {
    return {"~F~ile",
            {
                {"~S~elect...", "", kb::kAltS, cmSelectFile},
                {"~C~hange dir...", "", kb::kAltC, cmChangeDir},
                {"~M~essage editor", "", kb::kAltM, cmMessageEditor},
                MenuItem::separatorLine(),
                {"~D~osshell", "Ctrl-F10", kb::kCtrlF10, cmDosShell},
                {"E~x~it", "Alt-X", kb::kAltX, cmQuit},
            }};
}

// Add a key sends the same code as the file-selection dialog's Add key button, but from here it
// goes to selectKeyFile, as no file is chosen yet.
ui::Menu keyMenu() {
    return {"~K~ey",
            {
                {"~A~dd a key", "Ins", kb::kIns, cmAddKey},
                {"~R~emove a key", "Del", kb::kDel, cmRemoveKey},
                {"~S~witch key on/off", "Tab", kb::kTab, cmSwitchKey},
                {"E~x~tract a key", "F2", kb::kF2, cmExtractKey},
                {"~F~inger~P~rint", "", kb::kAltP, cmFingerprint},
                {"~E~dit ~T~rust parameters", "", kb::kAltT, cmEditTrust},
                {"Sign and ~c~ertify a key", "", 0, cmSignKey},
                MenuItem::separatorLine(),
                {"~V~iew keyring", "", kb::kAltV, cmViewKeyring},
                {"Edit user~I~d/password", "", kb::kAltI, cmEditUserId},
                {"~G~enerate key pair", "", kb::kAltG, cmGenerateKey},
            }};
}

// The 0 in these rows means that there is no hot key.
ui::Menu optionsMenu() {
    return {"~O~ptions",
            {
                {"~D~irectories", "", 0, cmDirectories},
                {"S~w~apping", "", 0, cmSwapping},
                {"~E~xternal programs", "", 0, cmExternalPrograms},
                {"~V~ideo configuration", "", 0, cmVideoConfig},
                {"~S~ave options", "", 0, cmSaveOptions},
            }};
}

}  // namespace

std::vector<ui::Menu> shellMenus() {
    return {systemMenu(), fileMenu(), keyMenu(), optionsMenu()};
}

// Alt-X sends the same cmQuit as Exit in the File menu, so the two must change together.
std::vector<ui::StatusItem> shellStatusItems() {
    return {
        {"~Alt-X~ Exit", kb::kAltX, cmQuit},
        {"~F10~ Menu", kb::kF10, cmMenu},
    };
}

}  // namespace tambrilo
