#pragma once

#include <string>

#include "ui/application.h"

namespace tambrilo {

// Asks for the user id of the key to certify and the user's own user id,
// showing SignKeyData, and runs PGP with `option` on them. Certifying
// without an own user id takes the key of secring.pgp when it holds just
// one (its key id goes to -u, and is not kept in SignKeyData); else it only
// warns.
void SignKeyDialog(ui::Application& app, const std::string& title, const std::string& option);

}  // namespace tambrilo
