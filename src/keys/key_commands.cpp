#include "keys/key_commands.h"

#include "keys/extract_key_dialog.h"
#include "keys/key_user_id_dialog.h"
#include "keys/sign_key_dialog.h"
#include "run/program_runner.h"

namespace tambrilo {
namespace {

constexpr const char* kGenerateKeyOption = "-kg";

}  // namespace

// Each command that asks for a user id gives the dialog its title and the
// PGP option put before the answers (with its trailing blank).

void removeKey(ui::Application& app) {
    KeyUserIdDialog(app, "Delete a key", "-kr ");
}

void switchKey(ui::Application& app) {
    KeyUserIdDialog(app, "Switch a public key on or off", "-kd ");
}

void viewFingerprint(ui::Application& app) {
    KeyUserIdDialog(app, "View the fingerprint of a key", "-kvc ");
}

void viewKeyring(ui::Application& app) {
    KeyUserIdDialog(app, "View keyring/userId (wildcards allowed)", "-kvv ");
}

void editUserId(ui::Application& app) {
    KeyUserIdDialog(app, "Edit pass phrase/userId", "-ke ");
}

void editTrust(ui::Application& app) {
    KeyUserIdDialog(app, "Edit trust parameters of a key", "-ke ");
}

void signKey(ui::Application& app) {
    SignKeyDialog(app, "Sign and certify a key", "-ks ");
}

void extractKey(ui::Application& app) {
    ExtractKeyDialog(app);
}

void GenerateKeyPair(ui::Application& /*app*/) {
    RunPgp(kGenerateKeyOption);
}

}  // namespace tambrilo
