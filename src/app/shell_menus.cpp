#include "app/shell_menus.h"

#include "app/commands.h"

namespace tambrilo {

namespace kb = ui::kb;
using ui::MenuItem;

namespace {

// Item text, key text, hot key, command: top to bottom as the menus show them.

ui::Menu SystemMenu() {
    return {"~≡~ ",
            {
                {"~A~bout...", "", kb::AltA, cmAbout},
            }};
}

ui::Menu FileMenu() {
    return {"~F~ile",
            {
                {"~S~elect...", "", kb::AltS, cmSelectFile},
                {"~C~hange dir...", "", kb::AltC, cmChangeDir},
                {"~M~essage editor", "", kb::AltM, cmMessageEditor},
                MenuItem::separatorLine(),
                {"~D~osshell", "Ctrl-F10", kb::CtrlF10, cmDosShell},
                {"E~x~it", "Alt-X", kb::AltX, cmQuit},
            }};
}

ui::Menu KeyMenu() {
    return {"~K~ey",
            {
                {"~A~dd a key", "Ins", kb::Ins, cmAddKey},
                {"~R~emove a key", "Del", kb::Del, cmRemoveKey},
                {"~S~witch key on/off", "Tab", kb::Tab, cmSwitchKey},
                {"E~x~tract a key", "F2", kb::F2, cmExtractKey},
                {"~F~inger~P~rint", "", kb::AltP, cmFingerprint},
                {"~E~dit ~T~rust parameters", "", kb::AltT, cmEditTrust},
                {"Sign and ~c~ertify a key", "", 0, cmSignKey},
                MenuItem::separatorLine(),
                {"~V~iew keyring", "", kb::AltV, cmViewKeyring},
                {"Edit user~I~d/password", "", kb::AltI, cmEditUserId},
                {"~G~enerate key pair", "", kb::AltG, cmGenerateKey},
            }};
}

ui::Menu OptionsMenu() {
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

std::vector<ui::Menu> ShellMenus() {
    return {SystemMenu(), FileMenu(), KeyMenu(), OptionsMenu()};
}

std::vector<ui::StatusItem> ShellStatusItems() {
    return {
        {"~Alt-X~ Exit", kb::AltX, cmQuit},
        {"~F10~ Menu", kb::F10, cmMenu},
    };
}

}  // namespace tambrilo
