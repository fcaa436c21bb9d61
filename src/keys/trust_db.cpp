#include "keys/trust_db.h"

#include <string_view>

#include "keys/keyring_file.h"
#include "os/read_regular_file.h"

namespace tambrilo {
namespace {

// The trust database is a file of 40-byte records; the first, its version
// record, starts with type 1 and "gpg". A trust record (type 12) holds a
// fingerprint at bytes 2 to 21 and the owner trust at byte 22, whose top bit
// says the key is switched off.
constexpr std::size_t kRecordLength = 40;
constexpr char kVersionRecord = 1;
constexpr std::string_view kMagic = "gpg";
constexpr char kTrustRecord = 12;
constexpr std::size_t kFingerprintAt = 2;
constexpr std::size_t kFingerprintLength = 20;
constexpr std::size_t kOwnerTrustAt = 22;
constexpr unsigned kSwitchedOffFlag = 0x80;

}  // namespace

std::unordered_set<std::string> switchedOffKeys(const std::string& path) {
    std::unordered_set<std::string> off;
    const std::string data = os::readRegularFile(path, kMaxKeyringFileBytes).data;
    if (data.size() < kRecordLength || data[0] != kVersionRecord || data.substr(1, 3) != kMagic) {
        return off;
    }
    for (std::size_t at = kRecordLength; at + kRecordLength <= data.size(); at += kRecordLength) {
        const unsigned trust = static_cast<unsigned char>(data[at + kOwnerTrustAt]);
        if (data[at] == kTrustRecord && (trust & kSwitchedOffFlag) != 0) {
            off.insert(data.substr(at + kFingerprintAt, kFingerprintLength));
        }
    }
    return off;
}

}  // namespace tambrilo
