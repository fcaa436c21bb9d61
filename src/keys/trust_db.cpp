#include "keys/trust_db.h"

#include <fstream>
#include <iterator>
#include <string_view>

namespace tambrilo {
namespace {

// The trust database is a file of 40-byte records; the first, its version
// record, starts with type 1 and "gpg". A trust record (type 12) holds a
// fingerprint at bytes 2 to 21 and the owner trust at byte 22, whose top bit
// says the key is switched off.
constexpr std::size_t RecordLength = 40;
constexpr char VersionRecord = 1;
constexpr std::string_view Magic = "gpg";
constexpr char TrustRecord = 12;
constexpr std::size_t FingerprintAt = 2;
constexpr std::size_t FingerprintLength = 20;
constexpr std::size_t OwnerTrustAt = 22;
constexpr unsigned SwitchedOffFlag = 0x80;

}  // namespace

std::unordered_set<std::string> SwitchedOffKeys(const std::string& path) {
    std::unordered_set<std::string> off;
    std::ifstream in(path, std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (data.size() < RecordLength || data[0] != VersionRecord || data.substr(1, 3) != Magic)
        return off;
    for (std::size_t at = RecordLength; at + RecordLength <= data.size(); at += RecordLength) {
        const unsigned trust = static_cast<unsigned char>(data[at + OwnerTrustAt]);
        if (data[at] == TrustRecord && (trust & SwitchedOffFlag) != 0)
            off.insert(data.substr(at + FingerprintAt, FingerprintLength));
    }
    return off;
}

}  // namespace tambrilo
