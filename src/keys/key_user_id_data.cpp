/*
 * Holds the last answers and unpacks a dialog's record by position, the text before the number.
 */
#include "keys/key_user_id_data.h"

namespace tambrilo {

TKeyUserIdData KeyUserIdData;

TKeyUserIdData keyUserIdDataFromRecord(const ui::DataRecord& record) {
    std::size_t next = 0;
    TKeyUserIdData data;
    data.UserId = ui::takeText(record, next);
    data.Keyring = ui::takeNumber(record, next);
    return data;
}

}  // namespace tambrilo
