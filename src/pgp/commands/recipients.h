#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pgp/commands/pgp_commands.h"

// Choosing the keys a message is encrypted to, as PGP 2 chooses them (the
// first usable key whose user id matches each name), and the question about
// a key that is not certified.

namespace pgp {

// The recipients' keys as chosen, one for each name, and what was said and
// asked about them so far in the command.
struct RecipientChoice {
    std::vector<std::string> names;
    std::vector<ListedKey> keys;
    size_t said = 0;                     // the first `said` keys were named
    std::vector<std::string> confirmed;  // not certified, and used all the same
    bool declined = false;               // the user would not use one
};

// The user ids to encrypt to: those named, else one asked for.
std::optional<std::vector<std::string>> recipientNames(Context& c, std::vector<std::string> names);

// Names the chosen keys up to and including the one at `upTo`.
void sayRecipientsTo(Context& c, RecipientChoice& choice, size_t upTo);

// Chooses the keys from gpg's listing, which knows each key's validity:
// each not certified one is asked about, unless it was in this command.
// What was said already is not said again.
bool chooseRecipients(Context& c, RecipientChoice& choice);

// The keys as the key store's own file names them, without a gpg run: for
// each name the first key that matches, when the file knows of no reason
// against it. Nothing when the file cannot tell so much; gpg's listing
// decides then. Whether gpg takes the keys shows when it encrypts.
std::optional<std::vector<ListedKey>> keysFromFile(Context& c,
                                                   const std::vector<std::string>& names);

// gpg's own question before it uses a key that is not valid: asked as pgp
// asks it. A pass phrase is asked as `passphrase` asks it.
GpgAnswer recipientAnswer(Context& c, RecipientChoice& choice, GpgAnswer passphrase);

}  // namespace pgp
