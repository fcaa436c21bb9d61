#pragma once

#include <string>

#include "openpgp/key_store.h"
#include "ui/application.h"

// Which key store the shell works on: the default key directory of a first
// start, the kind of the one in use, and how the user is told which it is.

namespace tambrilo {

// The kind of the key directory in use (keyringDirInUse).
openpgp::KeyStoreKind keyStoreInUse();

// A key directory as the user is told it: what it holds ("your GnuPG keys
// in ", "PGP 2 keyrings in ") and where, the home directory written "~".
struct KeyDirWords {
    std::string lead;
    std::string place;
};
KeyDirWords keyDirWords(const std::string& dir);
// The words in one line, lead and place; empty for an empty `dir`.
std::string keyDirInWords(const std::string& dir);

// Said of a key directory that holds both PGP 2 keyring files and a GnuPG
// keybox, on a line beside the words: it is used as a PGP 2 key directory.
inline constexpr const char* kBothKeyStoresNote = "GnuPG's pubring.kbx there is left aside";

// Tells the user, in a box naming the directory, when the key directory in
// use holds both kinds of key store; nothing otherwise.
void noteBothKeyStores(ui::Application& app);

}  // namespace tambrilo
