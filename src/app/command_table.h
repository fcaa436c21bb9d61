#pragma once

#include <functional>
#include <vector>

#include "ui/application.h"
#include "ui/commands.h"

namespace tambrilo {

// What the application does for a command: the entry point of the subsystem
// that carries it out.
struct CommandEntry {
    ui::Command command;
    std::function<void(ui::Application&)> action;
};

using CommandTable = std::vector<CommandEntry>;

}  // namespace tambrilo
