#pragma once

#include <string>
#include <vector>

#include "ui/commands.h"
#include "ui/keys.h"

// The menu tree: the bar's titles, each with the items of its pull-down box.

namespace ui {

struct MenuItem {
    std::string text;     // with "~X~" hot letter
    std::string keyText;  // shown at the right, may be empty
    KeyCode hotKey = 0;   // sends the command from anywhere (0: none)
    Command command = cmNone;
    bool separator = false;

    static MenuItem separatorLine() {
        MenuItem m;
        m.separator = true;
        return m;
    }
};

struct Menu {
    std::string title;  // with "~X~" hot letter
    std::vector<MenuItem> items;
};

}  // namespace ui
