#include "app/check_setup.h"

#include <string>

#include "openpgp/key_store.h"
#include "settings/key_directory.h"
#include "settings/settings.h"
#include "ui/message_box.h"
#include "util/file_exists.h"

// The set-up check made once at start: is PGP's directory known, and are
// there keys in the key directory? A directory that holds both kinds of key
// store is named, with the one that is used.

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

// A GnuPG home is set up once it holds keys; a PGP 2 key directory once
// both keyring files are there.
bool hasKeyFiles(const std::string& keyringDir) {
    if (openpgp::keyStoreKind(keyringDir) == openpgp::KeyStoreKind::GnupgHome) {
        return openpgp::gnupgHomeHasKeys(keyringDir);
    }
    return util::FileExists(keyringDir + kPublicKeyring) &&
           util::FileExists(keyringDir + kSecretKeyring);
}

}  // namespace

void CheckSetup(ui::Application& app) {
    GetPgpDir();
    if (!PgpDirFound) {
        ui::messageBox(app, kNotSetUpText, ui::MessageKind::Warning, ui::mb::kOk);
    }
    const std::string keyringDir = GetKeyringDir();
    if (!hasKeyFiles(keyringDir)) {
        ui::messageBox(app, kNoKeyFilesText, ui::MessageKind::Warning, ui::mb::kOk);
    }
    noteBothKeyStores(app);
}

}  // namespace tambrilo
