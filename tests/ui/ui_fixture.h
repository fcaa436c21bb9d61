/*
 * Provides the application that the menu and picture tests run on a MemoryBackend. It supplies its
 * own menu bar and status line, lets the base class handle each event first and records the
 * commands that are left over. Tests read the record after run() returns, or set onCommand to act
 * while the loop is running.
 */
#pragma once

#include <memory>
#include <vector>

#include "ui/application.h"
#include "ui/memory_backend.h"

// A small application for tests: a menu tree and status line shaped like
// the shell's, recording every command its own handler receives.
namespace uitest {

inline constexpr ui::Command cmAbout = 100;
inline constexpr ui::Command cmSelect = 104;
inline constexpr ui::Command cmAddKey = 108;
inline constexpr ui::Command cmRemoveKey = 109;
inline constexpr ui::Command cmSwitchKey = 114;
inline constexpr ui::Command cmDosShell = 118;

class TestApp : public ui::Application {
  public:
    explicit TestApp(ui::MemoryBackend& backend, int mode = 3) : Application(backend, mode) {}

    void handleEvent(ui::Event& event) override {
        // The base class goes first, so a command it uses up is no longer a Command below and
        // stays out of the record.
        Application::handleEvent(event);
        if (event.type != ui::EventType::Command) {
            return;
        }
        commands.push_back(event.command);
        // Calling an empty std::function would throw.
        if (onCommand) {
            onCommand(event.command);
        }
        // Comes last, after the command has been read.
        event.clear();
    }
    void idle() override { ++idles; }

    std::vector<ui::Command> commands;
    std::function<void(ui::Command)> onCommand;
    int idles = 0;

  protected:
    std::unique_ptr<ui::MenuBar> initMenuBar(const ui::Rect& r) override {
        using ui::MenuItem;
        // The menu tests depend on this order: Up from the first File item has to reach Exit, and
        // Down has to pass the separator. An item has its text with the hot letter between tildes,
        // the key as shown, the key code and the command.
        std::vector<ui::Menu> menus = {
            {"~≡~ ", {{"~A~bout...", "", ui::kb::kAltA, cmAbout}}},
            {"~F~ile",
             {{"~S~elect...", "", ui::kb::kAltS, cmSelect},
              MenuItem::separatorLine(),
              {"~D~osshell", "Ctrl-F10", ui::kb::kCtrlF10, cmDosShell},
              {"E~x~it", "Alt-X", ui::kb::kAltX, ui::cmQuit}}},
            {"~K~ey",
             {{"~A~dd a key", "Ins", ui::kb::kIns, cmAddKey},
              {"~R~emove a key", "Del", ui::kb::kDel, cmRemoveKey},
              {"~S~witch key on/off", "Tab", ui::kb::kTab, cmSwitchKey}}},
        };
        return std::make_unique<ui::MenuBar>(r, std::move(menus));
    }
    std::unique_ptr<ui::StatusLine> initStatusLine(const ui::Rect& r) override {
        // The first item fills columns 0 to 11 and the second starts at 12; the menu tests click
        // at columns 3 and 14.
        return std::make_unique<ui::StatusLine>(
            r, std::vector<ui::StatusItem>{{"~Alt-X~ Exit", ui::kb::kAltX, ui::cmQuit},
                                           {"~F10~ Menu", ui::kb::kF10, ui::cmMenu}});
    }
};

}  // namespace uitest
