#include "ui/terminal_keys.h"

#include <curses.h>

#include <algorithm>
#include <array>
#include <string>

#include "util/utf8.h"

namespace ui {

namespace {

constexpr unsigned char kEscByte = 0x1B;

bool isByte(const TerminalInput& in) {
    return in.code >= 0 && in.code <= 0xFF;
}

// Function keys as xterm numbers them: F1..F12, then the same with Shift,
// Ctrl, Ctrl-Shift and Alt, twelve each.
KeyCode functionKeyCode(int n) {
    constexpr int kPerGroup = 12;
    // First BIOS scan code of F1..F10 and of F11..F12 for each modifier group.
    constexpr std::array<std::array<KeyCode, 2>, 5> kGroups{{
        {0x3B00, 0x8500},  // plain
        {0x5400, 0x8700},  // Shift
        {0x5E00, 0x8900},  // Ctrl
        {0x5E00, 0x8900},  // Ctrl-Shift: as Ctrl
        {0x6800, 0x8B00},  // Alt
    }};
    const int group = (n - 1) / kPerGroup;
    const int index = (n - 1) % kPerGroup;
    if (n < 1 || group >= static_cast<int>(kGroups.size())) {
        return 0;
    }
    const auto& first = kGroups[static_cast<std::size_t>(group)];
    if (index < 10) {
        return static_cast<KeyCode>(first[0] + (index << 8));
    }
    return static_cast<KeyCode>(first[1] + ((index - 10) << 8));
}

struct NamedKey {
    std::string_view base;
    KeyCode plain, ctrl, alt;
};

// Extended keys of terminfo: base name and a modifier digit (2 Shift, 3 Alt,
// 4 Alt-Shift, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt). Shift alone gives the
// plain key, as the BIOS codes do.
constexpr std::array<NamedKey, 10> kNamedKeys{{
    {"kDC", kb::kDel, 0x9300, 0xA300},
    {"kIC", kb::kIns, 0x9200, 0xA200},
    {"kLFT", kb::kLeft, kb::kCtrlLeft, 0x9B00},
    {"kRIT", kb::kRight, kb::kCtrlRight, 0x9D00},
    {"kUP", kb::kUp, 0x8D00, 0x9800},
    {"kDN", kb::kDown, 0x9100, 0xA000},
    {"kHOM", kb::kHome, 0x7700, 0x9700},
    {"kEND", kb::kEnd, 0x7500, 0x9F00},
    {"kNXT", kb::kPgDn, kb::kCtrlPgDn, 0xA100},
    {"kPRV", kb::kPgUp, kb::kCtrlPgUp, 0x9900},
}};

KeyCode namedKeyCode(std::string_view name) {
    for (const NamedKey& key : kNamedKeys) {
        if (name.substr(0, key.base.size()) != key.base) {
            continue;
        }
        const std::string_view modifier = name.substr(key.base.size());
        if (modifier.empty() || modifier == "2") {
            return key.plain;
        }
        if (modifier == "3" || modifier == "4") {
            return key.alt;
        }
        if (modifier == "5" || modifier == "6" || modifier == "7") {
            return key.ctrl;
        }
    }
    return 0;
}

struct CursesKey {
    int key;
    KeyCode code;
};

constexpr std::array<CursesKey, 28> kCursesKeys{{
    {KEY_UP, kb::kUp},       {KEY_DOWN, kb::kDown},      {KEY_LEFT, kb::kLeft},
    {KEY_RIGHT, kb::kRight}, {KEY_HOME, kb::kHome},      {KEY_END, kb::kEnd},
    {KEY_PPAGE, kb::kPgUp},  {KEY_NPAGE, kb::kPgDn},     {KEY_IC, kb::kIns},
    {KEY_DC, kb::kDel},      {KEY_BACKSPACE, kb::kBack}, {KEY_BTAB, kb::kShiftTab},
    {KEY_ENTER, kb::kEnter}, {KEY_A1, kb::kHome},        {KEY_A3, kb::kPgUp},
    {KEY_C1, kb::kEnd},      {KEY_C3, kb::kPgDn},        {KEY_B2, 0x4C00},
    {KEY_SLEFT, kb::kLeft},  {KEY_SRIGHT, kb::kRight},   {KEY_SR, kb::kUp},
    {KEY_SF, kb::kDown},     {KEY_SHOME, kb::kHome},     {KEY_SEND, kb::kEnd},
    {KEY_SNEXT, kb::kPgDn},  {KEY_SPREVIOUS, kb::kPgUp}, {KEY_SDC, kb::kDel},
    {KEY_SIC, kb::kIns},
}};

// Control characters whose BIOS codes are not Ctrl plus a letter.
constexpr std::array<CursesKey, 10> kControlKeys{{
    {0x00, 0x0300},  // Ctrl-@ (Ctrl-2)
    {0x08, kb::kBack},
    {0x09, kb::kTab},
    {0x0A, kb::kEnter},
    {0x0D, kb::kEnter},
    {0x1B, kb::kEsc},
    {0x1C, 0x2B1C},  // Ctrl-backslash
    {0x1D, 0x1B1D},  // Ctrl-]
    {0x1E, 0x071E},  // Ctrl-^ (Ctrl-6)
    {0x1F, 0x0C1F},  // Ctrl-_ (Ctrl-minus)
}};

// Sequences of the common terminals that the terminal description may not
// name (a terminal that sends "ESC [ D" for Left while terminfo says
// "ESC O D", for instance); the text after ESC.
struct KnownSequence {
    std::string_view text;
    KeyCode code;
};
constexpr std::array<KnownSequence, 40> kNownSequences{{
    {"[A", kb::kUp},          {"[B", kb::kDown},        {"[C", kb::kRight},
    {"[D", kb::kLeft},        {"OA", kb::kUp},          {"OB", kb::kDown},
    {"OC", kb::kRight},       {"OD", kb::kLeft},        {"[H", kb::kHome},
    {"[F", kb::kEnd},         {"OH", kb::kHome},        {"OF", kb::kEnd},
    {"[1~", kb::kHome},       {"[7~", kb::kHome},       {"[4~", kb::kEnd},
    {"[8~", kb::kEnd},        {"[2~", kb::kIns},        {"[3~", kb::kDel},
    {"[5~", kb::kPgUp},       {"[6~", kb::kPgDn},       {"[Z", kb::kShiftTab},
    {"OM", kb::kEnter},       {"OP", kb::kF1},          {"OQ", kb::kF2},
    {"OR", kb::kF3},          {"OS", kb::kF4},          {"[11~", kb::kF1},
    {"[12~", kb::kF2},        {"[13~", kb::kF3},        {"[14~", kb::kF4},
    {"[15~", kb::kF5},        {"[17~", kb::kF6},        {"[18~", kb::kF7},
    {"[19~", kb::kF8},        {"[20~", kb::kF9},        {"[21~", kb::kF10},
    {"[21;5~", kb::kCtrlF10}, {"[1;5D", kb::kCtrlLeft}, {"[1;5C", kb::kCtrlRight},
    {"[[A", kb::kF1},
}};

// The end of the escape sequence that starts with the byte after ESC at
// `pos`: SS3 and one final byte, or CSI with parameters and a final byte.
std::size_t sequenceEnd(std::span<const TerminalInput> batch, std::size_t pos) {
    if (batch[pos].code == 'O') {
        return pos + 2;
    }
    std::size_t i = pos + 1;
    while (i < batch.size() && isByte(batch[i]) && batch[i].code >= 0x20 && batch[i].code < 0x40) {
        ++i;
    }
    if (i < batch.size() && isByte(batch[i]) && batch[i].code >= 0x40 && batch[i].code < 0x7F) {
        ++i;
    }
    return i;
}

// Decodes the escape sequence after ESC at `pos` when it is a known one;
// an unknown sequence is dropped. Returns the position after it.
std::size_t decodeSequence(std::span<const TerminalInput> batch, std::size_t pos,
                           std::vector<DecodedKey>& out) {
    const std::size_t end = std::min(sequenceEnd(batch, pos), batch.size());
    std::string text;
    for (std::size_t i = pos; i < end; ++i) {
        text.push_back(static_cast<char>(batch[i].code));
    }
    for (const KnownSequence& known : kNownSequences) {
        if (known.text == text) {
            out.push_back({known.code, 0});
            break;
        }
    }
    return end;
}

// ESC at `pos`: Alt with the next byte, an unknown sequence, or Esc.
std::size_t decodeEscape(std::span<const TerminalInput> batch, std::size_t pos,
                         std::vector<DecodedKey>& out) {
    const std::size_t next = pos + 1;
    if (next < batch.size() && isByte(batch[next]) && batch[next].code < 0x80) {
        const int c = batch[next].code;
        const bool ss3 = c == 'O' && next + 1 < batch.size() && isByte(batch[next + 1]);
        if (c == '[' || ss3) {
            return decodeSequence(batch, next, out);
        }
        if (const KeyCode alt = altCode(static_cast<char>(c)); alt != 0) {
            out.push_back({alt, 0});
            return next + 1;
        }
    }
    out.push_back({kb::kEsc, 0});
    return next;
}

// A byte of 0x80 and up at `pos`: a UTF-8 character or a meta key.
std::size_t decodeHighByte(std::span<const TerminalInput> batch, std::size_t pos,
                           std::vector<DecodedKey>& out) {
    std::string bytes;
    for (std::size_t i = pos; i < batch.size() && i < pos + 4 && isByte(batch[i]); ++i) {
        bytes.push_back(static_cast<char>(batch[i].code));
    }
    const util::utf8::Decoded decoded = util::utf8::decode(bytes, 0);
    if (decoded.valid) {
        out.push_back({0, decoded.ch});
        return pos + decoded.length;
    }
    if (const KeyCode alt = altCode(static_cast<char>(batch[pos].code & 0x7F)); alt != 0) {
        out.push_back({alt, 0});
    }
    return pos + 1;
}

}  // namespace

KeyCode cursesKeyCode(int key, std::string_view name) {
    if (key >= KEY_F(1) && key <= KEY_F(63)) {
        return functionKeyCode(key - KEY_F0);
    }
    for (const CursesKey& entry : kCursesKeys) {
        if (entry.key == key) {
            return entry.code;
        }
    }
    return namedKeyCode(name);
}

KeyCode asciiKeyCode(unsigned char byte) {
    for (const CursesKey& entry : kControlKeys) {
        if (entry.key == byte) {
            return entry.code;
        }
    }
    if (byte == 0x7F) {
        return kb::kBack;
    }
    // Ctrl plus a letter, and the printable characters.
    if (byte < 0x7F) {
        return charCode(static_cast<char>(byte));
    }
    return 0;
}

std::vector<DecodedKey> decodeTerminalInput(std::span<const TerminalInput> batch) {
    std::vector<DecodedKey> out;
    std::size_t i = 0;
    while (i < batch.size()) {
        const TerminalInput& in = batch[i];
        if (!isByte(in)) {
            if (const KeyCode code = cursesKeyCode(in.code, in.name); code != 0) {
                out.push_back({code, 0});
            }
            ++i;
        } else if (in.code == kEscByte) {
            i = decodeEscape(batch, i, out);
        } else if (in.code >= 0x80) {
            i = decodeHighByte(batch, i, out);
        } else {
            if (const KeyCode code = asciiKeyCode(static_cast<unsigned char>(in.code)); code != 0) {
                out.push_back({code, 0});
            }
            ++i;
        }
    }
    return out;
}

}  // namespace ui
