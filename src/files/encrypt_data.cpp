/*
 * Keeps the last encryption answers and converts them to and from the dialog's record.
 */
#include "files/encrypt_data.h"

namespace tambrilo {

TEncryptData EncryptData;

ui::DataRecord toRecord(const TEncryptData& data) {
    // This order must match the reads in encryptDataFromRecord, a text and then two numbers, and
    // the order of the dialog's controls.
    return {data.Recipients, data.KeyKind, data.FileOptions};
}

TEncryptData encryptDataFromRecord(const ui::DataRecord& record) {
    std::size_t next = 0;
    TEncryptData data;
    data.Recipients = ui::takeText(record, next);
    data.KeyKind = ui::takeNumber(record, next);
    data.FileOptions = ui::takeNumber(record, next);
    return data;
}

}  // namespace tambrilo
