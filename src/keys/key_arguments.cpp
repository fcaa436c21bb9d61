#include "keys/key_arguments.h"

#include "keys/keyring_file.h"
#include "run/arguments.h"

namespace tambrilo {
namespace {

constexpr const char* FingerprintOption = "-kvc ";
constexpr const char* ViewKeyringOption = "-kvv ";
constexpr const char* AddKeysOption = "-ka ";
constexpr const char* CertifyOption = "-ks ";
constexpr const char* OwnUserIdOption = " -u ";
constexpr const char* ExtractOption = "-kxa ";

std::string KeyringWord(std::uint16_t keyring) {
    return QuoteFileName(KeyringFile(keyring));
}

}  // namespace

std::string KeyUserIdArguments(std::string_view option, const TKeyUserIdData& data) {
    return std::string(option) + data.UserId + " " + KeyringWord(data.Keyring);
}

bool KeyUserIdRuns(std::string_view option, const TKeyUserIdData& data) {
    return option == FingerprintOption || option == ViewKeyringOption || !data.UserId.empty();
}

std::string AddKeysArguments(std::string_view file, std::uint16_t keyring) {
    return AddKeysOption + QuoteFileName(file) + " " + KeyringWord(keyring);
}

std::string SignKeyArguments(std::string_view option, const TSignKeyData& data) {
    return std::string(option) + " " + data.SignUserId + OwnUserIdOption + data.OwnUserId;
}

bool SignKeyRuns(std::string_view option, const TSignKeyData& data) {
    return option != CertifyOption || !data.OwnUserId.empty();
}

std::string ExtractKeyArguments(const TKeyUserIdData& data) {
    return ExtractOption + data.UserId + " " + data.UserId + " " + KeyringWord(data.Keyring);
}

}  // namespace tambrilo
