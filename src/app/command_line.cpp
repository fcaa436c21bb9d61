/*
 * Turns the program's arguments into one choice of action and builds the help and version texts.
 * Nothing here prints or exits: the choice and the texts are returned for the caller to act on.
 * The help text ends with the places that apply to the current user, looked up at each call.
 */
#include "app/command_line.h"

#include "settings/config_place.h"
#include "settings/settings.h"
#include "tambrilo_version.h"
#include "util/visible_text.h"

namespace tambrilo {

namespace {

// Fixed text: a change to the options in parseCommandLine, or to a search order or exit code
// described here, has to be made in it by hand.
constexpr const char* kUsageHead =
    "Usage: tambrilo [--help | --version]\n"
    "\n"
    "Tambrilo is a full-screen menu shell for PGP 2.x-style command lines: it\n"
    "encrypts, signs, decrypts and manages keys by running pgp for you. Its own\n"
    "pgp carries the commands out with GnuPG.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Files:\n"
    "  TAMBRILO.CFG  the options, in $XDG_CONFIG_HOME/tambrilo/ (else\n"
    "                ~/.config/tambrilo/), made by Options > Save options;\n"
    "                a TAMBRILO.CFG beside the program is used instead\n"
    "                (portable mode)\n"
    "  pubring.pgp, secring.pgp\n"
    "                the keyrings, in the keyring directory: the one set in\n"
    "                Options > Directories, else $PGPPATH, else ~/.pgp when it\n"
    "                exists, else GnuPG's home ($GNUPGHOME, else ~/.gnupg) when\n"
    "                it holds keys, else ~/.pgp\n"
    "\n"
    "Environment:\n"
    "  PGPPATH          the keyring directory, and PGP's directory when pgp is\n"
    "                   there; set to the keyring directory for PGP's runs\n"
    "  PATH             searched for pgp when neither PGPPATH nor the program's\n"
    "                   own directory holds it\n"
    "  XDG_CONFIG_HOME  the configuration directory's parent (absolute paths only)\n"
    "  GNUPGHOME        GnuPG's home, the keyring directory's default when it\n"
    "                   holds keys and there is no ~/.pgp\n"
    "  HOME             the home directory (else the password database)\n"
    "  TEMP             the swap directory\n"
    "  SHELL            the DOS shell and the external programs' command interpreter\n"
    "  PAGER, VISUAL, EDITOR  what View, Open and the message editor run while\n"
    "                   their setting is empty and PATH holds no sensible-pager\n"
    "                   or sensible-editor\n"
    "  TERM, LANG, LC_ALL, LC_CTYPE  the terminal and its character set\n"
    "  NO_COLOR         set and not empty: the monochrome colours\n"
    "  ESCDELAY         how long a lone Esc waits for the rest of a key, in ms\n"
    "                   (25 when unset)\n"
    "\n"
    "Exit codes: 0 done; 1 the terminal cannot be used; 2 unknown option;\n"
    "5, 100 the configuration file cannot be read (with a \"Runtime error\" report).\n";

// An empty path means that no place is known. Other paths go through visibleText, since a file
// name may hold control characters that would act on the terminal.
std::string placeOrUnknown(const std::string& path) {
    return path.empty() ? std::string("(no home directory known)") : util::visibleText(path);
}

}  // namespace

CommandLineChoice parseCommandLine(const std::vector<std::string>& args) {
    // The first argument that decides wins: "--version --help" shows the version, and "-x --help"
    // refuses -x.
    for (const std::string& arg : args) {
        // Arguments after "--" are not looked at, so "-- --help" gives the same choice as no
        // arguments.
        if (arg == "--") {
            break;
        }
        if (arg == "--help") {
            return {CommandLineAction::ShowHelp, {}};
        }
        if (arg == "--version") {
            return {CommandLineAction::ShowVersion, {}};
        }
        // A lone "-" and words without a leading dash are passed over; a refused option is handed
        // back so that the caller can name it.
        if (arg.size() > 1 && arg.front() == '-') {
            return {CommandLineAction::RefuseOption, arg};
        }
    }
    return {};
}

std::string usageText() {
    // The keyring directory shown is the default, found without reading the configuration file,
    // hence the words in brackets after it.
    return std::string(kUsageHead) + "\nFor you now:\n  configuration file  " +
           placeOrUnknown(configFilePath()) + "\n  keyring directory   " +
           placeOrUnknown(defaultKeyringDir()) + " (unless the configuration file names one)\n";
}

std::string versionText() {
    return std::string("tambrilo ") + TAMBRILO_VERSION + "\n";
}

}  // namespace tambrilo
