/*
 * Builds the argument strings for PGP's key commands and decides whether a command has the answers
 * it needs. Most options bring their own trailing blank and are joined directly to what follows.
 * Signing drops that blank and joins word by word, because either of its user ids may be missing.
 */
#include "keys/key_arguments.h"

#include "keys/keyring_file.h"
#include "run/argument_words.h"

namespace tambrilo {
namespace {

constexpr const char* kFingerprintOption = "-kvc ";
constexpr const char* kViewKeyringOption = "-kvv ";
constexpr const char* kAddKeysOption = "-ka ";
constexpr const char* kCertifyOption = "-ks ";
constexpr const char* kOwnUserIdOption = "-u";
constexpr const char* kExtractOption = "-kxa ";

std::string keyringWord(std::uint16_t keyring) {
    return quoteFileName(KeyringFile(keyring));
}

// Appends `word` after one blank, unless it is empty.
void appendWord(std::string& arguments, std::string_view word) {
    // Skipping an empty word avoids a doubled or trailing blank.
    if (word.empty()) {
        return;
    }
    if (!arguments.empty()) {
        arguments += ' ';
    }
    arguments += word;
}

// The option without the blank that the dialogs give it for what follows.
std::string_view optionWord(std::string_view option) {
    while (!option.empty() && option.back() == ' ') {
        option.remove_suffix(1);
    }
    return option;
}

}  // namespace

std::string keyUserIdArguments(std::string_view option, const TKeyUserIdData& data) {
    return std::string(option) + data.UserId + " " + keyringWord(data.Keyring);
}

bool keyUserIdRuns(std::string_view option, const TKeyUserIdData& data) {
    // The options are compared with their trailing blank, so a caller has to pass "-kvc " and not
    // "-kvc".
    return option == kFingerprintOption || option == kViewKeyringOption || !data.UserId.empty();
}

std::string addKeysArguments(std::string_view file, std::uint16_t keyring) {
    return kAddKeysOption + quoteFileName(file) + " " + keyringWord(keyring);
}

std::string signKeyArguments(std::string_view option, const TSignKeyData& data) {
    // With "-ks ", "bob" to sign and "amy" as own id the result is "-ks bob -u amy"; without an
    // own id it is "-ks bob".
    std::string arguments(optionWord(option));
    appendWord(arguments, data.SignUserId);
    if (!data.OwnUserId.empty()) {
        appendWord(arguments, kOwnUserIdOption);
        appendWord(arguments, data.OwnUserId);
    }
    return arguments;
}

bool signKeyRuns(std::string_view option, const TSignKeyData& data) {
    return option != kCertifyOption || !data.OwnUserId.empty();
}

std::string extractKeyArguments(const TKeyUserIdData& data) {
    return kExtractOption + data.UserId + " " + data.UserId + " " + keyringWord(data.Keyring);
}

}  // namespace tambrilo
