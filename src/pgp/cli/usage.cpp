/*
 * Holds the help text as one constant, laid out by hand: the command lines first, then the letters
 * that modify them, then where keys, pass phrases and GnuPG's home are found. The include matters,
 * because a const at namespace scope is private to its source file unless an earlier declaration,
 * here the header's, makes it extern.
 */
#include "pgp/cli/usage.h"

namespace pgp {

// The adjacent literals join into one string, so a piece that loses its \n runs into the next
// line. The view points at static storage and stays valid for the whole run. Descriptions start
// after 41 characters: the -s line fills 40 and leaves a single space, so a longer synopsis would
// need the whole column moved.
const std::string_view kUsage =
    "pgp: PGP 2.x command lines, carried out by GnuPG.\n"
    "Usage:\n"
    "  pgp -e[a][t][w][m][s] FILE USERID...   encrypt to each recipient (s: also sign)\n"
    "  pgp -s[a][t][w][m][e] FILE [USERID...] sign (e: also encrypt to the user ids)\n"
    "  pgp -sb[a] FILE                        detached signature\n"
    "  pgp -c[a][t][w] FILE                   conventional encryption with a pass phrase\n"
    "  pgp [-m] [-p] [-d] FILE [-o OUT]       decrypt, check a signature\n"
    "                                         (-m show it, -p keep its stored name,\n"
    "                                          -d keep the signature)\n"
    "  pgp -kg                                make a key pair\n"
    "  pgp -ka KEYFILE [KEYRING]              add keys\n"
    "  pgp -kv[v][c] [USERID] [KEYRING]       list keys (v: certifications, c: fingerprints)\n"
    "  pgp -kr USERID [KEYRING]               remove a key or user id\n"
    "  pgp -kd USERID [KEYRING]               revoke your key, or switch a key off or on\n"
    "  pgp -ke USERID [KEYRING]               add a user id, change a pass phrase, set trust\n"
    "  pgp -ks USERID [-u YOURID] [KEYRING]   certify a key with yours\n"
    "  pgp -kx[a] USERID KEYFILE [KEYRING]    extract a key into KEYFILE\n"
    "  pgp -f...                              filter: standard input to standard output\n"
    "  pgp +batchmode ...                     ask nothing; every question is answered no\n"
    "  pgp -h, pgp --help                     this summary\n"
    "  pgp --version                          the versions of pgp and of the GnuPG it runs\n"
    "a: ASCII armour  t: text  w: wipe the original  m: for the recipient's eyes only\n"
    "Keys live in the directory of the keyring named, else in $PGPPATH, else in\n"
    "~/.pgp. Pass phrases are asked on the terminal, or read one per line from the\n"
    "descriptor named by PGPPASSFD.\n"
    "GnuPG works in a home kept for the key directory: in $XDG_RUNTIME_DIR (else\n"
    "/run/user/UID) when that is yours and in memory, then with copies of your\n"
    "secret keys (under their pass phrases) until you log out; else in TMPDIR or\n"
    "/tmp with public keys only, and a command that needs a secret key works in a\n"
    "home of its own that it removes at its end. A kept home whose key directory is\n"
    "gone is removed by the next command.\n";

}  // namespace pgp
