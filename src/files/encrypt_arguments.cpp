/*
 * Turns the encryption dialog's answers into PGP's argument string, choosing the main option by
 * the kind of key and adding one letter for each file option that counts.
 */
#include "files/encrypt_arguments.h"

#include <array>

#include "run/argument_words.h"
#include "util/bit_is_set.h"

namespace tambrilo {
namespace {

// The letter each file option adds, in bit order.
constexpr std::array<char, 5> kOptionLetters = {'a', 't', 'w', 'm', 'e'};

constexpr const char* kSignOption = "-s";
constexpr const char* kEncryptOption = "-e";
constexpr const char* kConventionalOption = "-c ";

// "Encrypt signed file" counts only when signing.
std::string letters(const TEncryptData& data) {
    // Leaving off the last letter drops bit 4 only: FileOptions 17 (bits 0 and 4) gives "ae" when
    // signing and "a" with a public key.
    const std::size_t count =
        data.KeyKind == KindSignOnly ? kOptionLetters.size() : kOptionLetters.size() - 1;
    std::string letters;
    for (std::size_t bit = 0; bit < count; ++bit) {
        if (util::BitIsSet(data.FileOptions, static_cast<unsigned>(bit))) {
            letters += kOptionLetters[bit];
        }
    }
    return letters;
}

}  // namespace

std::string EncryptArguments(std::string_view fileName, const TEncryptData& data) {
    const std::string file = quoteFileName(fileName);
    // Conventional encryption ends here, so file options and recipients have no effect on it.
    if (data.KeyKind == KindConventional) {
        return kConventionalOption + file;
    }
    const char* option = data.KeyKind == KindSignOnly ? kSignOption : kEncryptOption;
    // A public key, FileOptions 5, the file notes.txt and the recipient alice give "-eaw notes.txt
    // alice".
    return option + letters(data) + " " + file + " " + data.Recipients;
}

}  // namespace tambrilo
