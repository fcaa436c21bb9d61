#pragma once

#include "ui/commands.h"

// The commands of the file-selection dialog's action buttons. Add key is
// also the Key menu's command, which opens the same dialog to add keys. Each
// code is in the shell's list of distinct codes (app/command_codes.cpp).

namespace tambrilo {

inline constexpr ui::Command cmEncrypt = 102;
inline constexpr ui::Command cmDecrypt = 103;
inline constexpr ui::Command cmAddKey = 108;
inline constexpr ui::Command cmViewFile = 123;
inline constexpr ui::Command cmEditFile = 124;

}  // namespace tambrilo
