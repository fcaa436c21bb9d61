/*
 * Turns the sign-key answers into a dialog record and back; both directions must keep the same
 * order, as fields have no names there.
 */
#include "keys/sign_key_data.h"

namespace tambrilo {

TSignKeyData SignKeyData;

ui::DataRecord toRecord(const TSignKeyData& data) {
    return {data.SignUserId, data.OwnUserId};
}

TSignKeyData signKeyDataFromRecord(const ui::DataRecord& record) {
    std::size_t next = 0;
    TSignKeyData data;
    data.SignUserId = ui::takeText(record, next);
    data.OwnUserId = ui::takeText(record, next);
    return data;
}

}  // namespace tambrilo
