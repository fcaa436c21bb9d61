#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pgp/base/terminal.h"
#include "pgp/gpg/gpg.h"
#include "pgp/gpg/keylist.h"
#include "pgp/keydir/session.h"
#include "pgp/options/arguments.h"
#include "pgp/options/config.h"

// The commands of our pgp, one function each, and what they share.

namespace pgp {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

// Armour whose header lines do not end in a blank line is refused as damaged.
constexpr std::string_view kDamagedArmour =
    "The armour is damaged: the line after its headers is not blank (it holds more than"
    " spaces and tabs). Nothing was read.";

struct Context {
    const Arguments& args;
    Terminal& terminal;
    Session& session;
    Config config;
};

// Answers gpg's pass-phrase questions from the terminal (or PGPPASSFD),
// naming the key it is for; `known` answers them without asking.
GpgAnswer passphraseAnswer(Terminal& terminal, std::optional<SecretString> known = std::nullopt);

// Runs `attempt` (one gpg run with fresh handlers) and, when gpg refused a
// pass phrase typed on the terminal, runs it again, up to three tries in all.
// A pass phrase from PGPPASSFD or a batch run gets one try, and so does a run
// that cannot be repeated (its input read from a pipe).
GpgOutcome runWithPassphraseTries(Context& c, const std::function<GpgOutcome()>& attempt,
                                  bool repeatable = true);

// A key shown as PGP 2 showed it: type, size, key id, date, user id.
void showKeyLine(Terminal& terminal, const ListedKey& key);
void showKeyWithFingerprint(Terminal& terminal, const ListedKey& key);

// The output may be written: not the input itself, and an existing file only
// after a yes.
bool outputAllowed(Context& c, const std::string& output, const std::string& input);

// Writes all of `data` to standard output (filter mode).
bool writeStandardOutput(std::string_view data);

// The one key that a user id names among `keys`, asking for the user id on
// the terminal when none was given.
const ListedKey* chooseKey(Context& c, const std::vector<ListedKey>& keys, std::string userId,
                           const std::string& what);
std::optional<std::string> askUserId(Context& c, const std::string& prompt);

int encryptOrSign(Context& c);
int conventional(Context& c);
int decrypt(Context& c);
int keyAdd(Context& c);
int keyView(Context& c);
int keyRemove(Context& c);
int keyDisable(Context& c);
int keyEdit(Context& c);
int keySign(Context& c);
int keyExtract(Context& c);
int keyGenerate(Context& c);

// Adds the keys held in `data` (binary or armoured) to the keyring named by
// the command; shared by -ka and by decryption of a file of keys.
int addKeys(Context& c, const std::string& data, bool toSecret);

}  // namespace pgp
