/*
 * Turns the decryption dialog's answers into the argument string that RunDecryption hands to PGP.
 */
#include "files/decrypt_arguments.h"

#include "run/argument_words.h"
#include "util/bit_is_set.h"

namespace tambrilo {
namespace {

constexpr const char* kScreenOption = "-m ";
constexpr const char* kKeepNameOption = "-p ";
constexpr const char* kLeaveSignatureOption = "-d ";

}  // namespace

std::string DecryptArguments(std::string_view fileName, const TDecryptData& data) {
    std::string arguments;
    if (data.Output == OutputToScreen) {
        arguments += kScreenOption;
    }
    if (util::BitIsSet(data.FileOptions, OptionKeepFileName)) {
        arguments += kKeepNameOption;
    }
    if (util::BitIsSet(data.FileOptions, OptionLeaveSignature)) {
        arguments += kLeaveSignatureOption;
    }
    // Output to screen with FileOptions 3 (bits 0 and 1) gives "-m -p -d " and then a second blank
    // before the name; with nothing chosen the string starts with one blank.
    return arguments + " " + quoteFileName(fileName);
}

}  // namespace tambrilo
