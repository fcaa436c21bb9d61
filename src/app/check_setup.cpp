#include "app/check_setup.h"

#include <string>

#include "settings/settings.h"
#include "ui/message_box.h"
#include "util/file_exists.h"

// The set-up check made once at start: is PGP's directory known, and are
// both keyring files there?

namespace tambrilo {

namespace {

constexpr const char* kNotSetUpText =
    "Sorry, but you did not set up Tambrilo properly. Take a look at your config and read the "
    "documentation. ";
constexpr const char* kNoKeyFilesText =
    "Unable to find key files, please generate them by pressing Alt-G or setup your directory "
    "configuration.";
constexpr const char* kPublicKeyring = "/pubring.pgp";
constexpr const char* kSecretKeyring = "/secring.pgp";

}  // namespace

void CheckSetup(ui::Application& app) {
    GetPgpDir();
    if (!PgpDirFound) {
        ui::messageBox(app, kNotSetUpText, ui::MessageKind::Warning, ui::mb::kOk);
    }
    const std::string keyringDir = GetKeyringDir();
    const bool havePublic = util::FileExists(keyringDir + kPublicKeyring);
    const bool haveSecret = util::FileExists(keyringDir + kSecretKeyring);
    if (!havePublic || !haveSecret) {
        ui::messageBox(app, kNoKeyFilesText, ui::MessageKind::Warning, ui::mb::kOk);
    }
}

}  // namespace tambrilo
