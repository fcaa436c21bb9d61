#pragma once

#include "files/decrypt_data.h"
#include "files/encrypt_data.h"
#include "files/file_select_dialog.h"
#include "harness/fresh_records.h"
#include "keys/extract_key_dialog.h"
#include "keys/key_user_id_data.h"
#include "keys/sign_key_data.h"

namespace testing_support {

// The last answers of the file and key dialogs and the file they work on.
using DialogRecords =
    FreshRecords<tambrilo::SelectedFile, tambrilo::EncryptData, tambrilo::DecryptData,
                 tambrilo::KeyUserIdData, tambrilo::SignKeyData, tambrilo::ExtractKeyData>;

}  // namespace testing_support
