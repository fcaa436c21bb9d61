/*
 * Folds ASCII case on both sides while comparing.
 */
#include "util/equal_no_case.h"

#include <algorithm>

namespace util {
namespace {

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The size check comes first because std::equal reads a.size() bytes from b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upperAscii(x) == upperAscii(y);
           });
}

}  // namespace util
