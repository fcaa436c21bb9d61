#pragma once

#include <cstdint>

#include "ui/data_record.h"

namespace tambrilo {

// Where the decrypted output goes: the decryption dialog's radio buttons.
enum DecryptOutputs : std::uint16_t {
    OutputToDisk = 0,
    OutputToScreen = 1,
};

// Bits of the decryption dialog's check boxes.
enum DecryptFileOptions : std::uint16_t {
    OptionKeepFileName = 0,
    OptionLeaveSignature = 1,
};

// The decryption dialog's record, fields in the order of its controls.
struct TDecryptData {
    std::uint16_t Output = OutputToDisk;
    std::uint16_t FileOptions = 0;
};

// The last answers of the decryption dialog, however it was closed.
extern TDecryptData DecryptData;

TDecryptData decryptDataFromRecord(const ui::DataRecord& record);

}  // namespace tambrilo
