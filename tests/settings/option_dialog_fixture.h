#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_fixture.h"
#include "ui/application.h"
#include "ui/memory_backend.h"

// Runs one option command headless: the keys of a test are typed into the
// dialog it opens; if they leave the dialog open, the screen at that moment
// is kept and Esc ends it.
namespace testing_support {

class OptionDialogTest : public SettingsTest {
  protected:
    using Command = void (*)(ui::Application&);

    void Run(Command command, const std::function<void(ui::MemoryBackend&)>& keys) {
        openScreen_.reset();
        keys(backend);
        backend.onExhausted = [this](ui::MemoryBackend& b) {
            if (!openScreen_) {
                openScreen_ = b.screen;
                b.pushKey(ui::kb::kEsc);
            }
        };
        command(app);
        EXPECT_TRUE(backend.scriptEmpty()) << "keys left after the dialog ended";
    }

    // True when the keys of the last run left the dialog open.
    bool leftOpen() const { return openScreen_.has_value(); }
    // The text of a rectangle of the desktop while the dialog was open.
    std::vector<std::string> openText(const ui::Rect& onDesktop) const {
        if (!openScreen_) {
            return {};
        }
        const ui::Point desktop = app.desktop()->origin();
        return ui::renderText(*openScreen_, onDesktop.moved(desktop.x, desktop.y));
    }

    static std::function<void(ui::MemoryBackend&)> keyScript(std::vector<ui::KeyCode> keys) {
        return [keys](ui::MemoryBackend& b) {
            for (const ui::KeyCode key : keys) {
                b.pushKey(key);
            }
        };
    }
    // Backspaces enough to empty any input line.
    static void erase(ui::MemoryBackend& backend) {
        for (std::size_t i = 0; i <= tambrilo::kSettingLength; ++i) {
            backend.pushKey(ui::kb::kBack);
        }
    }

    ui::MemoryBackend backend;
    ui::Application app{backend, 3};

  private:
    std::optional<ui::ScreenBuffer> openScreen_;
};

}  // namespace testing_support
