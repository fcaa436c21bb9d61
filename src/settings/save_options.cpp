#include "settings/save_options.h"

#include <algorithm>
#include <cstring>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/static_text.h"
#include "util/visible_text.h"

namespace tambrilo {

namespace {

constexpr const char* Title = "Error";
constexpr const char* Opening = "The options could not be saved: ";
constexpr const char* Closing = "The shell goes on with the options as they are.";
constexpr int BoxWidth = 66;
constexpr int TextMargin = 3;
constexpr int ButtonWidth = 10;

}  // namespace

std::string SaveFailureText(const SaveFailure& failure) {
    std::string text = Opening + failure.what;
    if (!failure.path.empty()) {
        text += ", " + util::VisibleText(failure.path);
    }
    if (failure.error != 0) {
        text += std::string(", ") + std::strerror(failure.error);
    }
    return text + ".\n" + Closing;
}

void ShowSaveFailure(ui::Application& app, const SaveFailure& failure) {
    const std::string text = SaveFailureText(failure);
    const int textWidth = BoxWidth - 2 * TextMargin;
    const int lines = static_cast<int>(ui::StaticText::wrap(text, textWidth).size());
    const int buttonRow = 2 + lines + 1;
    ui::Dialog box({0, 0, BoxWidth, buttonRow + 3}, Title);
    box.setCentred(true);
    box.add<ui::StaticText>(ui::Rect{TextMargin, 2, BoxWidth - TextMargin, 2 + lines}, text);
    const int left = (BoxWidth - ButtonWidth) / 2;
    box.add<ui::Button>(ui::Rect{left, buttonRow, left + ButtonWidth, buttonRow + 2}, "~O~k",
                        ui::cmOK, true);
    box.focusFirst();
    app.execView(&box);
}

void SaveSettings(ui::Application& app) {
    if (const auto failure = SaveSettingsFile()) {
        ShowSaveFailure(app, *failure);
    }
}

}  // namespace tambrilo
