#pragma once

#include "files/file_actions.h"
#include "ui/commands.h"

// The commands of the shell's menus and hot keys. 1, 3, 10 and 11 are the
// windowing layer's; the file-selection dialog's action buttons send those of
// files/file_actions.h. app/command_codes.cpp checks that no two codes of the
// shell are the same.

namespace tambrilo {

using ui::cmCancel;
using ui::cmMenu;
using ui::cmOK;
using ui::cmQuit;

inline constexpr ui::Command cmAbout = 100;
inline constexpr ui::Command cmChangeDir = 101;
inline constexpr ui::Command cmSelectFile = 104;
inline constexpr ui::Command cmRemoveKey = 109;
inline constexpr ui::Command cmFingerprint = 110;
inline constexpr ui::Command cmViewKeyring = 111;
inline constexpr ui::Command cmEditUserId = 112;
inline constexpr ui::Command cmGenerateKey = 113;
inline constexpr ui::Command cmSwitchKey = 114;
inline constexpr ui::Command cmSignKey = 115;
inline constexpr ui::Command cmEditTrust = 116;
inline constexpr ui::Command cmExtractKey = 117;
inline constexpr ui::Command cmDosShell = 118;
inline constexpr ui::Command cmDirectories = 119;
inline constexpr ui::Command cmSaveOptions = 120;
inline constexpr ui::Command cmExternalPrograms = 121;
inline constexpr ui::Command cmMessageEditor = 122;
inline constexpr ui::Command cmVideoConfig = 125;
inline constexpr ui::Command cmSwapping = 126;
// 140 is the key input lines' own (keys/key_input_line.h).

}  // namespace tambrilo
