#pragma once

#include "app/command_table.h"

namespace tambrilo {

// Every command of the shell's menus and hot keys, mapped to its entry point.
CommandTable shellCommands();

}  // namespace tambrilo
