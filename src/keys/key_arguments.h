#pragma once

#include <string>
#include <string_view>

#include "keys/key_user_id_data.h"
#include "keys/sign_key_data.h"

// PGP's argument strings for the key commands. User ids go as typed (blanks
// separate words, a quoted stretch stays one word); file names, the keyring
// file included, are one word each.

namespace tambrilo {

// `option` (with its trailing blank), the user id, one blank, the keyring file.
std::string keyUserIdArguments(std::string_view option, const TKeyUserIdData& data);

// Only the fingerprint and view-keyring options run without a user id.
bool keyUserIdRuns(std::string_view option, const TKeyUserIdData& data);

// "-ka ", the file, one blank, the keyring file.
std::string addKeysArguments(std::string_view file, std::uint16_t keyring);

// `option` (its trailing blank dropped), the user id to sign when there is
// one, then "-u" and the own user id when there is one (without it, the key
// store's default key signs); one blank between words.
std::string signKeyArguments(std::string_view option, const TSignKeyData& data);

// Certifying a key needs the own user id; other options run without it.
bool signKeyRuns(std::string_view option, const TSignKeyData& data);

// "-kxa ", the user id twice (key and key file), the keyring file.
std::string extractKeyArguments(const TKeyUserIdData& data);

}  // namespace tambrilo
