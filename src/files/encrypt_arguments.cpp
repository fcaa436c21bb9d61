#include "files/encrypt_arguments.h"

#include <array>

#include "run/arguments.h"
#include "util/bit_is_set.h"

namespace tambrilo {
namespace {

// The letter each file option adds, in bit order.
constexpr std::array<char, 5> OptionLetters = {'a', 't', 'w', 'm', 'e'};

constexpr const char* SignOption = "-s";
constexpr const char* EncryptOption = "-e";
constexpr const char* ConventionalOption = "-c ";

// "Encrypt signed file" counts only when signing.
std::string Letters(const TEncryptData& data) {
    const std::size_t count =
        data.KeyKind == KindSignOnly ? OptionLetters.size() : OptionLetters.size() - 1;
    std::string letters;
    for (std::size_t bit = 0; bit < count; ++bit) {
        if (util::BitIsSet(data.FileOptions, static_cast<unsigned>(bit))) {
            letters += OptionLetters[bit];
        }
    }
    return letters;
}

}  // namespace

std::string EncryptArguments(std::string_view fileName, const TEncryptData& data) {
    const std::string file = QuoteFileName(fileName);
    if (data.KeyKind == KindConventional) {
        return ConventionalOption + file;
    }
    const char* option = data.KeyKind == KindSignOnly ? SignOption : EncryptOption;
    return option + Letters(data) + " " + file + " " + data.Recipients;
}

}  // namespace tambrilo
