#pragma once

#include <cstdint>

// Command codes of the windowing layer. The shell's own commands are 100 and up.

namespace ui {

using Command = std::uint16_t;

inline constexpr Command cmNone = 0;
inline constexpr Command cmQuit = 1;
inline constexpr Command cmClose = 4;
inline constexpr Command cmMenu = 3;
inline constexpr Command cmOK = 10;
inline constexpr Command cmCancel = 11;
inline constexpr Command cmYes = 12;
inline constexpr Command cmNo = 13;

}  // namespace ui
