#pragma once

#include <string>
#include <string_view>

#include "files/encrypt_data.h"

namespace tambrilo {

// PGP's argument string for encrypting or signing `fileName` with the
// answers of the encryption dialog. The file name is one word (quoted when
// it holds a blank, a tab or a quote); the recipients go as typed.
std::string EncryptArguments(std::string_view fileName, const TEncryptData& data);

}  // namespace tambrilo
