#pragma once

#include "keys/key_user_id_data.h"
#include "ui/application.h"

namespace tambrilo {

// The answers of the last extraction dialog that was not cancelled; emptied
// (public keyring, no user id) after each extraction that ran.
extern TKeyUserIdData ExtractKeyData;

// Asks for a user id and a keyring and has PGP extract that key into a key
// file named by the user id. Nothing runs without a user id.
void ExtractKeyDialog(ui::Application& app);

}  // namespace tambrilo
