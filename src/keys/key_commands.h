#pragma once

#include "ui/application.h"

// The Key menu's commands, one entry point each. Every one runs its dialog
// modally on the application's desktop and, when the user confirms, PGP.

namespace tambrilo {

void removeKey(ui::Application& app);
void switchKey(ui::Application& app);
void viewFingerprint(ui::Application& app);
void viewKeyring(ui::Application& app);
void editUserId(ui::Application& app);
void editTrust(ui::Application& app);
void signKey(ui::Application& app);
void extractKey(ui::Application& app);
// Runs PGP's key generation in the terminal; it asks its own questions.
void GenerateKeyPair(ui::Application& app);

}  // namespace tambrilo
