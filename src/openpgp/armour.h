#pragma once

#include <optional>
#include <string>
#include <string_view>

// ASCII armour: OpenPGP data as base64 text between "-----BEGIN PGP ...-----"
// and "-----END PGP ...-----" lines, taken off and put on.

namespace openpgp {

bool looksArmoured(std::string_view data);
// Whether every armour that starts a line of `text` has its header lines
// ("Name: value") ended by a blank line (nothing but spaces, tabs and a
// carriage return) before its base64 text; an armour cut off before that
// point is not judged. Any other line there (a form feed, no-break spaces,
// base64 straight after the header) means the armour is damaged.
bool armourHeadersEndWell(std::string_view text);
// The binary content of every armoured block in `data`, in order; nothing
// when none decodes.
std::optional<std::string> dearmour(std::string_view data);
std::string armour(std::string_view binary, std::string_view kind);
// The binary content of the start of the first armoured block of `text`: about
// `most` bytes, fewer when the block is shorter or cut off.
std::string dearmouredStart(std::string_view text, size_t most);

}  // namespace openpgp
