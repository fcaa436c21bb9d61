#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "ui/keys.h"

// The mapping from what a terminal sends to the BIOS key codes of the layer.
// ncurses decodes the escape sequences it knows from terminfo; what remains
// (bytes, ESC-prefixed Alt keys, 8-bit meta keys, UTF-8 characters) is
// decoded here.

namespace ui {

// One unit as ncurses' wgetch() returns it: a byte (0..255), or a key that
// ncurses decoded (a KEY_ code) with its terminfo name for extended keys.
struct TerminalInput {
    int code = 0;
    std::string_view name{};
};

// A key press: its BIOS code and, for a character beyond ASCII, that
// character (the code is then 0).
struct DecodedKey {
    KeyCode code = 0;
    char32_t character = 0;
    friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// The BIOS code of a key that ncurses decoded (KEY_F(1), KEY_DC, ...), or of
// an extended key known by its terminfo name (kDC3, kLFT5, ...); 0 for none.
KeyCode cursesKeyCode(int key, std::string_view name = {});

// The BIOS code of a byte below 0x80, control characters included.
KeyCode asciiKeyCode(unsigned char byte);

// Decodes one batch of input, everything that was available at one time: an
// ESC followed in the same batch by a letter or digit is Alt with it, a lone
// ESC is Esc; a byte of 0x80 and up that does not begin a whole UTF-8
// character is a meta key (Alt with the low seven bits). Escape sequences
// that ncurses left undecoded are decoded from the common terminals' forms;
// unknown ones are dropped.
std::vector<DecodedKey> decodeTerminalInput(std::span<const TerminalInput> batch);

}  // namespace ui
