#pragma once

#include <cstdint>

// Keys are 16-bit BIOS keyboard codes: scan code in the high byte, character
// code in the low byte. Alt+letter has character code 0.

namespace ui {

using KeyCode = std::uint16_t;

namespace kb {
inline constexpr KeyCode kEsc = 0x011B;
inline constexpr KeyCode kBack = 0x0E08;
inline constexpr KeyCode kTab = 0x0F09;
inline constexpr KeyCode kShiftTab = 0x0F00;
inline constexpr KeyCode kEnter = 0x1C0D;
inline constexpr KeyCode kSpace = 0x3920;
inline constexpr KeyCode kCtrlR = 0x1312;

inline constexpr KeyCode kF1 = 0x3B00;
inline constexpr KeyCode kF2 = 0x3C00;
inline constexpr KeyCode kF3 = 0x3D00;
inline constexpr KeyCode kF4 = 0x3E00;
inline constexpr KeyCode kF5 = 0x3F00;
inline constexpr KeyCode kF6 = 0x4000;
inline constexpr KeyCode kF7 = 0x4100;
inline constexpr KeyCode kF8 = 0x4200;
inline constexpr KeyCode kF9 = 0x4300;
inline constexpr KeyCode kF10 = 0x4400;
inline constexpr KeyCode kCtrlF10 = 0x6700;

inline constexpr KeyCode kHome = 0x4700;
inline constexpr KeyCode kUp = 0x4800;
inline constexpr KeyCode kPgUp = 0x4900;
inline constexpr KeyCode kLeft = 0x4B00;
inline constexpr KeyCode kRight = 0x4D00;
inline constexpr KeyCode kEnd = 0x4F00;
inline constexpr KeyCode kDown = 0x5000;
inline constexpr KeyCode kPgDn = 0x5100;
inline constexpr KeyCode kIns = 0x5200;
inline constexpr KeyCode kDel = 0x5300;
inline constexpr KeyCode kCtrlLeft = 0x7300;
inline constexpr KeyCode kCtrlRight = 0x7400;
inline constexpr KeyCode kCtrlPgUp = 0x8400;
inline constexpr KeyCode kCtrlPgDn = 0x7600;

inline constexpr KeyCode kAltQ = 0x1000, kAltW = 0x1100, kAltE = 0x1200, kAltR = 0x1300,
                         kAltT = 0x1400, kAltY = 0x1500, kAltU = 0x1600, kAltI = 0x1700,
                         kAltO = 0x1800, kAltP = 0x1900;
inline constexpr KeyCode kAltA = 0x1E00, kAltS = 0x1F00, kAltD = 0x2000, kAltF = 0x2100,
                         kAltG = 0x2200, kAltH = 0x2300, kAltJ = 0x2400, kAltK = 0x2500,
                         kAltL = 0x2600;
inline constexpr KeyCode kAltZ = 0x2C00, kAltX = 0x2D00, kAltC = 0x2E00, kAltV = 0x2F00,
                         kAltB = 0x3000, kAltN = 0x3100, kAltM = 0x3200;
}  // namespace kb

// The BIOS code of Alt plus a letter or digit (case does not matter), or 0.
KeyCode altCode(char c);
// The letter or digit of an Alt code (upper case), or 0.
char altChar(KeyCode code);
// The BIOS code of a plain printable ASCII character as typed.
KeyCode charCode(char c);

}  // namespace ui
