#pragma once

#include <string>

#include "ui/data_record.h"

namespace tambrilo {

// The sign-and-certify dialog's record, fields in the order of its controls.
struct TSignKeyData {
    std::string SignUserId;
    std::string OwnUserId;
};

// The answers of the last sign-and-certify dialog that was not cancelled;
// shown again at the next opening. Empty at start-up.
extern TSignKeyData SignKeyData;

ui::DataRecord toRecord(const TSignKeyData& data);
TSignKeyData signKeyDataFromRecord(const ui::DataRecord& record);

}  // namespace tambrilo
