#pragma once

#include <string>
#include <vector>

#include "pgp/commands/pgp_commands.h"

// What the key commands (-ka, -kv, -kr, -kd, -ke, -ks, -kx) share.

namespace pgp {

// The command names secring.pgp as its keyring.
bool namesSecring(const Context& c);

// The user id the command gives, its words joined.
std::string userIdWords(const Context& c);

// Writes the changed keyrings back (saying why not, when they cannot be).
bool commitChanges(Context& c);

// Brings the working home's secret keys in step with secring.pgp.
bool syncSecretRing(Context& c);

// gpg's key editor driven through its command descriptor: each prompt for a
// command gets the next one, then "save"; yes-no questions named in `yes`
// are answered yes.
bool editKey(Context& c, const std::string& fingerprint, std::vector<std::string> commands,
             std::vector<std::string> yes, Rings rings);

// The key a key command is about: from the public keyring, or from the
// secret one when it is named.
const ListedKey* findKey(Context& c, std::vector<ListedKey>& keys, bool secret);

// The key that the command's user id names, shown, in a public keyring that
// can be written; nullptr (with the reason said) otherwise.
const ListedKey* findKeyToChange(Context& c, std::vector<ListedKey>& keys);

// The binary form of key data: its armour taken off into `dearmoured`, else
// the data itself, not copied (a key file may be large).
const std::string& binaryOf(const std::string& data, std::string& dearmoured);

// The version-3 (PGP 2) keys in `data`, which GnuPG cannot use, and the note
// that says so.
int countVersion3(const std::string& data);
void noteVersion3(Context& c, int count, const std::string& where);

}  // namespace pgp
