#pragma once

#include <string>

// Which kind of key store a key directory is. A PGP 2 key directory holds
// keyring files (pubring.pgp, secring.pgp); a GnuPG home holds GnuPG's own
// (pubring.kbx, or pubring.gpg with private-keys-v1.d) and no pubring.pgp.
// Both programs decide it the same way, from the names in the directory.

namespace openpgp {

enum class KeyStoreKind {
    Pgp2,       // keyring files, copied into a private GnuPG home for each command
    GnupgHome,  // GnuPG's own files, used where they are
};

KeyStoreKind keyStoreKind(const std::string& dir);

// The directory holds both pubring.pgp and pubring.kbx: it is used as a PGP 2
// key directory, and the user is told so.
bool holdsBothKeyStores(const std::string& dir);

// A GnuPG home that holds at least one key (beyond an empty keybox).
bool gnupgHomeHasKeys(const std::string& dir);

// GnuPG 2.4 keeps the keys of a home whose common.conf says "use-keyboxd" in
// a database that Debian 12's gpg cannot read; running that gpg on the home
// would make a new, empty pubring.kbx there.
bool usesKeyboxd(const std::string& dir);

// The name of the PGP 2 key directory in the user's home directory.
inline constexpr const char* kPgp2KeyDirName = ".pgp";

// The key directory when none is named (PGPPATH unset), the same for the
// shell and for pgp, for a user whose home directory is `userHome` (not
// empty): ~/.pgp when anything of that name exists (what is there is reported
// when it is used, rather than passed over for another); else GnuPG's home
// when it holds keys, so that a GnuPG user's keys are used where they are;
// else ~/.pgp, made at first use.
std::string defaultKeyDirFor(const std::string& userHome);

// GnuPG's home for a user whose home directory is `userHome`: GNUPGHOME when
// it is set to an absolute path, else userHome/.gnupg (empty when userHome is).
std::string gnupgHomeFor(const std::string& userHome);

}  // namespace openpgp
