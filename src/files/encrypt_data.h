#pragma once

#include <cstdint>
#include <string>

#include "ui/data_record.h"

namespace tambrilo {

// Kind of key: the encryption dialog's radio buttons.
enum KeyKinds : std::uint16_t {
    KindSignOnly = 0,
    KindPublicKey = 1,
    KindConventional = 2,
};

// Bits of the file-option check boxes.
enum EncryptFileOptions : std::uint16_t {
    OptionRadix64 = 0,
    OptionAsciiSource = 1,
    OptionWipe = 2,
    OptionEyesOnly = 3,
    OptionEncryptSigned = 4,
};

// The encryption dialog's record, fields in the order of its controls.
struct TEncryptData {
    std::string Recipients;
    std::uint16_t KeyKind = KindPublicKey;
    std::uint16_t FileOptions = 0;
};

// The last answers of the encryption dialog, however it was closed.
extern TEncryptData EncryptData;

ui::DataRecord toRecord(const TEncryptData& data);
TEncryptData encryptDataFromRecord(const ui::DataRecord& record);

}  // namespace tambrilo
