#pragma once

#include <cstdint>
#include <string>

#include "keys/keyring_file.h"
#include "ui/data_record.h"

namespace tambrilo {

// A user id and a keyring: the record of the key user-id dialog and of the
// key extraction dialog, fields in the order of their controls.
struct TKeyUserIdData {
    std::string UserId;
    std::uint16_t Keyring = kPublicKeyring;
};

// The last answers of the key user-id dialog, however it was closed.
extern TKeyUserIdData KeyUserIdData;

TKeyUserIdData keyUserIdDataFromRecord(const ui::DataRecord& record);

}  // namespace tambrilo
