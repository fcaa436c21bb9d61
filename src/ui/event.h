#pragma once

#include <cstdint>

#include "ui/commands.h"
#include "ui/geometry.h"
#include "ui/keys.h"

namespace ui {

// The enumerator Command is scoped; it does not hide ui::Command.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class EventType : std::uint8_t {
    Nothing,    // cleared: nobody else handles it
    KeyDown,    // keyCode holds the BIOS code
    MouseDown,  // mouse: position on the screen, button 1..3, doubleClick
    MouseUp,
    MouseMove,   // with a button held
    MouseWheel,  // wheel: -1 up, +1 down
    Command,     // command (and info)
    Resize,      // the terminal changed size
};
#pragma GCC diagnostic pop

struct Event {
    EventType type = EventType::Nothing;
    KeyCode keyCode = 0;
    Point mouse{};
    int button = 0;
    bool doubleClick = false;
    int wheel = 0;
    Command command = cmNone;
    const void* info = nullptr;
    // A typed character beyond ASCII (keyCode is then 0). ASCII characters
    // arrive in keyCode's low byte and need not be repeated here.
    char32_t character = 0;

    void clear() { *this = Event{}; }
    bool isKey(KeyCode k) const { return type == EventType::KeyDown && keyCode == k; }
    bool isCommand(Command c) const { return type == EventType::Command && command == c; }
    bool isMouse() const {
        return type == EventType::MouseDown || type == EventType::MouseUp ||
               type == EventType::MouseMove || type == EventType::MouseWheel;
    }
    // The printable character this key types, or 0.
    char32_t typed() const {
        if (type != EventType::KeyDown) {
            return 0;
        }
        if (character != 0) {
            return character;
        }
        const unsigned low = keyCode & 0xFFu;
        return low >= 0x20 && low < 0x7F ? static_cast<char32_t>(low) : 0;
    }

    static Event key(KeyCode k) {
        Event e;
        e.type = EventType::KeyDown;
        e.keyCode = k;
        return e;
    }
    static Event text(char32_t ch) {
        Event e;
        e.type = EventType::KeyDown;
        e.character = ch;
        return e;
    }
    static Event commandEvent(Command c, const void* info = nullptr) {
        Event e;
        e.type = EventType::Command;
        e.command = c;
        e.info = info;
        return e;
    }
    static Event mouseEvent(EventType t, Point p, int button = 1, bool dbl = false) {
        Event e;
        e.type = t;
        e.mouse = p;
        e.button = button;
        e.doubleClick = dbl;
        return e;
    }
};

}  // namespace ui
