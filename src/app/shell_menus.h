#pragma once

#include <vector>

#include "ui/menu.h"
#include "ui/status_line.h"

// The shell's menu tree and status line, built once with the application.

namespace tambrilo {

std::vector<ui::Menu> ShellMenus();
std::vector<ui::StatusItem> ShellStatusItems();

}  // namespace tambrilo
