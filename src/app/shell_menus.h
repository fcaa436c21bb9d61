#pragma once

#include <vector>

#include "ui/menu.h"
#include "ui/status_line.h"

// The shell's menu tree and status line, built once with the application.

namespace tambrilo {

std::vector<ui::Menu> shellMenus();
std::vector<ui::StatusItem> shellStatusItems();

}  // namespace tambrilo
