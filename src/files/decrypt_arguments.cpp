#include "files/decrypt_arguments.h"

#include "run/arguments.h"
#include "util/bit_is_set.h"

namespace tambrilo {
namespace {

constexpr const char* ScreenOption = "-m ";
constexpr const char* KeepNameOption = "-p ";
constexpr const char* LeaveSignatureOption = "-d ";

}  // namespace

std::string DecryptArguments(std::string_view fileName, const TDecryptData& data) {
    std::string arguments;
    if (data.Output == OutputToScreen) {
        arguments += ScreenOption;
    }
    if (util::BitIsSet(data.FileOptions, OptionKeepFileName)) {
        arguments += KeepNameOption;
    }
    if (util::BitIsSet(data.FileOptions, OptionLeaveSignature)) {
        arguments += LeaveSignatureOption;
    }
    return arguments + " " + QuoteFileName(fileName);
}

}  // namespace tambrilo
