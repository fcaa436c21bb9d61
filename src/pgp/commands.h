#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pgp/arguments.h"
#include "pgp/config.h"
#include "pgp/gpg.h"
#include "pgp/keylist.h"
#include "pgp/session.h"
#include "pgp/terminal.h"

// The commands of our pgp, one function each, and what they share.

namespace pgp {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

struct Context {
    const Arguments& args;
    Terminal& terminal;
    Session& session;
    Config config;
};

// Answers gpg's pass-phrase questions from the terminal (or PGPPASSFD),
// naming the key it is for; `known` answers them without asking.
GpgAnswer PassphraseAnswer(Terminal& terminal, std::optional<std::string> known = std::nullopt);

// Runs `attempt` (one gpg run with fresh handlers) and, when gpg refused a
// pass phrase typed on the terminal, runs it again, up to three tries in all.
// A pass phrase from PGPPASSFD or a batch run gets one try, and so does a run
// that cannot be repeated (its input read from a pipe).
GpgOutcome RunWithPassphraseTries(Context& c, const std::function<GpgOutcome()>& attempt,
                                  bool repeatable = true);

// A key shown as PGP 2 showed it: type, size, key id, date, user id.
void ShowKeyLine(Terminal& terminal, const KeyEntry& key);
void ShowKeyWithFingerprint(Terminal& terminal, const KeyEntry& key);

// The output may be written: not the input itself, and an existing file only
// after a yes.
bool OutputAllowed(Context& c, const std::string& output, const std::string& input);

// Writes all of `data` to standard output (filter mode).
bool WriteStandardOutput(std::string_view data);

// The one key that a user id names among `keys`, asking for the user id on
// the terminal when none was given.
const KeyEntry* ChooseKey(Context& c, const std::vector<KeyEntry>& keys, std::string userId,
                          const std::string& what);
std::optional<std::string> AskUserId(Context& c, const std::string& prompt);

int EncryptOrSign(Context& c);
int Conventional(Context& c);
int Decrypt(Context& c);
int KeyAdd(Context& c);
int KeyView(Context& c);
int KeyRemove(Context& c);
int KeyDisable(Context& c);
int KeyEdit(Context& c);
int KeySign(Context& c);
int KeyExtract(Context& c);
int KeyGenerate(Context& c);

// Adds the keys held in `data` (binary or armoured) to the keyring named by
// the command; shared by -ka and by decryption of a file of keys.
int AddKeys(Context& c, const std::string& data, bool toSecret);

}  // namespace pgp
