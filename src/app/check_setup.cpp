#include "app/check_setup.h"

#include <string>

#include "settings/settings.h"
#include "ui/message_box.h"
#include "util/file_exists.h"

// The set-up check made once at start: is PGP's directory known, and are
// both keyring files there?

namespace tambrilo {

namespace {

constexpr const char* NotSetUpText =
    "Sorry, but you did not set up Tambrilo properly. Take a look at your config and read the "
    "documentation. ";
constexpr const char* NoKeyFilesText =
    "Unable to find key files, please generate them by pressing Alt-G or setup your directory "
    "configuration.";
constexpr const char* PublicKeyring = "/pubring.pgp";
constexpr const char* SecretKeyring = "/secring.pgp";

}  // namespace

void CheckSetup(ui::Application& app) {
    GetPgpDir();
    if (!PgpDirFound) {
        ui::messageBox(app, NotSetUpText, ui::MessageKind::Warning, ui::mb::OK);
    }
    const std::string keyringDir = GetKeyringDir();
    const bool havePublic = util::FileExists(keyringDir + PublicKeyring);
    const bool haveSecret = util::FileExists(keyringDir + SecretKeyring);
    if (!havePublic || !haveSecret) {
        ui::messageBox(app, NoKeyFilesText, ui::MessageKind::Warning, ui::mb::OK);
    }
}

}  // namespace tambrilo
