#pragma once

#include <cstdint>

// Keys are 16-bit BIOS keyboard codes: scan code in the high byte, character
// code in the low byte. Alt+letter has character code 0.

namespace ui {

using KeyCode = std::uint16_t;

namespace kb {
inline constexpr KeyCode Esc = 0x011B;
inline constexpr KeyCode Back = 0x0E08;
inline constexpr KeyCode Tab = 0x0F09;
inline constexpr KeyCode ShiftTab = 0x0F00;
inline constexpr KeyCode Enter = 0x1C0D;
inline constexpr KeyCode Space = 0x3920;

inline constexpr KeyCode F1 = 0x3B00;
inline constexpr KeyCode F2 = 0x3C00;
inline constexpr KeyCode F3 = 0x3D00;
inline constexpr KeyCode F4 = 0x3E00;
inline constexpr KeyCode F5 = 0x3F00;
inline constexpr KeyCode F6 = 0x4000;
inline constexpr KeyCode F7 = 0x4100;
inline constexpr KeyCode F8 = 0x4200;
inline constexpr KeyCode F9 = 0x4300;
inline constexpr KeyCode F10 = 0x4400;
inline constexpr KeyCode CtrlF10 = 0x6700;

inline constexpr KeyCode Home = 0x4700;
inline constexpr KeyCode Up = 0x4800;
inline constexpr KeyCode PgUp = 0x4900;
inline constexpr KeyCode Left = 0x4B00;
inline constexpr KeyCode Right = 0x4D00;
inline constexpr KeyCode End = 0x4F00;
inline constexpr KeyCode Down = 0x5000;
inline constexpr KeyCode PgDn = 0x5100;
inline constexpr KeyCode Ins = 0x5200;
inline constexpr KeyCode Del = 0x5300;
inline constexpr KeyCode CtrlLeft = 0x7300;
inline constexpr KeyCode CtrlRight = 0x7400;
inline constexpr KeyCode CtrlPgUp = 0x8400;
inline constexpr KeyCode CtrlPgDn = 0x7600;

inline constexpr KeyCode AltQ = 0x1000, AltW = 0x1100, AltE = 0x1200, AltR = 0x1300, AltT = 0x1400,
                         AltY = 0x1500, AltU = 0x1600, AltI = 0x1700, AltO = 0x1800, AltP = 0x1900;
inline constexpr KeyCode AltA = 0x1E00, AltS = 0x1F00, AltD = 0x2000, AltF = 0x2100, AltG = 0x2200,
                         AltH = 0x2300, AltJ = 0x2400, AltK = 0x2500, AltL = 0x2600;
inline constexpr KeyCode AltZ = 0x2C00, AltX = 0x2D00, AltC = 0x2E00, AltV = 0x2F00, AltB = 0x3000,
                         AltN = 0x3100, AltM = 0x3200;
}  // namespace kb

// The BIOS code of Alt plus a letter or digit (case does not matter), or 0.
KeyCode altCode(char c);
// The letter or digit of an Alt code (upper case), or 0.
char altChar(KeyCode code);
// The BIOS code of a plain printable ASCII character as typed.
KeyCode charCode(char c);

}  // namespace ui
