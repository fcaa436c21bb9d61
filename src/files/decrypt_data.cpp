/*
 * Keeps the last decryption answers and unpacks a dialog record into that form.
 */
#include "files/decrypt_data.h"

namespace tambrilo {

TDecryptData DecryptData;

TDecryptData decryptDataFromRecord(const ui::DataRecord& record) {
    std::size_t next = 0;
    TDecryptData data;
    // The two reads must follow the order in which TDecryptDialog adds its controls.
    data.Output = ui::takeNumber(record, next);
    data.FileOptions = ui::takeNumber(record, next);
    return data;
}

}  // namespace tambrilo
