#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "keys/key_list.h"

namespace tambrilo {

// What is put into the line for a chosen key.
enum class TKeyWord { KeyId, UserId };

struct TKeyInsertion {
    std::string text;  // the line's new text
    std::string note;  // why nothing was put in; empty when it was

    bool inserted() const { return note.empty(); }
};

// The line's text after choosing the focused row's key, or the marked keys
// when `several` (a recipients line) and keys are marked. A key goes in as
// "0x" and its key id, or as its user id in one quoted word: the row's user
// id, or each marked key's primary one. A recipients line keeps its text and
// gets the words after a blank; any other line gets the one word alone.
// Nothing goes in, and the note says why, when the text would not fit
// `capacity` bytes, a key id is shared by another key of the keyring, or a
// user id holds what cannot be typed into a line.
TKeyInsertion insertChosenKeys(const TKeyList& list, std::size_t row, TKeyWord word,
                               std::string_view lineText, bool several, std::size_t capacity);

}  // namespace tambrilo
