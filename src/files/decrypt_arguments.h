#pragma once

#include <string>
#include <string_view>

#include "files/decrypt_data.h"

namespace tambrilo {

// PGP's argument string for decrypting or checking `fileName`: the chosen
// options, each with its blank, always in the order -m, -p, -d, then one
// blank and the file name as one word.
std::string DecryptArguments(std::string_view fileName, const TDecryptData& data);

}  // namespace tambrilo
