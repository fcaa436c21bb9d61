#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/dialog_records.h"
#include "harness/headless_shell.h"
#include "run/runner_fakes.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/memory_backend.h"
#include "ui/static_text.h"
#include "ui/window.h"

// Runs the shell's dialogs headless: an application on the in-memory
// backend, the runner's screen and console faked, every start of PGP
// recorded instead of carried out, and the shell's records fresh.

namespace tambrilo::testing_support {

// One control as "Kind left,top,right,bottom text", in the words of the
// dialog tables; the frame is left out (empty).
inline std::string describe(const ui::View& view) {
    const ui::Rect& b = view.bounds();
    const std::string at = " " + std::to_string(b.left) + "," + std::to_string(b.top) + "," +
                           std::to_string(b.right) + "," + std::to_string(b.bottom);
    if (auto* line = dynamic_cast<const ui::InputLine*>(&view)) {
        return "InputLine" + at + " " + std::to_string(line->capacity());
    }
    if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
        return "Label" + at + " " + label->text();
    }
    if (auto* text = dynamic_cast<const ui::StaticText*>(&view)) {
        return "StaticText" + at + " " + text->text();
    }
    if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        return "Button" + at + " " + button->title() + " " + std::to_string(button->command()) +
               (button->isDefault() ? " default" : "");
    }
    if (auto* cluster = dynamic_cast<const ui::Cluster*>(&view)) {
        std::string items;
        for (const std::string& item : cluster->items()) {
            items += " | " + item;
        }
        const bool radio = dynamic_cast<const ui::RadioButtons*>(&view) != nullptr;
        return (radio ? "RadioButtons" : "CheckBoxes") + at + items;
    }
    return "";
}

// Every start of PGP lands in `starts`.
class DialogTest : public ::testing::Test, protected ::testing_support::RecordedChildStarts {
  protected:
    DialogTest() : app(backend, 3) {}

    // The dialog that runs now.
    ui::Dialog* openDialog() const { return dynamic_cast<ui::Dialog*>(app.desktop()->current()); }

    // Calls `look` with the dialog once the scripted keys are used up, then
    // closes it with `ending`.
    void whenOpen(std::function<void(ui::Dialog&)> look, ui::KeyCode ending = ui::kb::kEsc) {
        // The callback stays installed (it must not destroy itself while
        // it runs); it acts once.
        auto fired = std::make_shared<bool>(false);
        backend.onExhausted = [this, look, ending, fired](ui::MemoryBackend& b) {
            if (*fired) {
                return;
            }
            *fired = true;
            ui::Dialog* dialog = openDialog();
            ASSERT_NE(dialog, nullptr);
            look(*dialog);
            b.pushKey(ending);
        };
    }

    // Keeps in `picture` the rows of `area` (left, top, right, bottom on the
    // desktop) as the screen shows them once the scripted keys are used up,
    // while the dialog that runs then waits; `ending` then closes it.
    void pictureWhenOpen(std::vector<std::string>& picture, const ui::Rect& area,
                         ui::KeyCode ending = ui::kb::kEsc) {
        whenOpen(
            [this, &picture, area](ui::Dialog&) {
                app.redraw();
                const ui::Point desktop = app.desktop()->origin();
                picture = ui::renderText(backend.screen, area.moved(desktop.x, desktop.y));
            },
            ending);
    }

    // The argument strings the runner echoed, one per run of PGP.
    std::vector<std::string> echoed() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i + 1 < runner.steps.size(); ++i) {
            if (runner.steps[i] == "clear" && runner.steps[i + 1].rfind("line ", 0) == 0) {
                out.push_back(runner.steps[i + 1].substr(5));
            }
        }
        return out;
    }

    std::string publicRing() const { return runner.keyringDir() + "/pubring.pgp"; }
    std::string secretRing() const { return runner.keyringDir() + "/secring.pgp"; }

    ::testing_support::DialogRecords records;
    RunnerFixture runner;
    ui::MemoryBackend backend;
    ui::Application app;
};

}  // namespace tambrilo::testing_support
