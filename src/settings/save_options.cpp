/*
 * Saves the settings and, when that fails, tells the user why in a modal box. SaveSettings starts
 * the write; saveFailureText turns the failure it may get back into text, and showSaveFailure
 * sizes the box to that text before running it.
 */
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

constexpr const char* kTitle = "Error";
constexpr const char* kOpening = "The options could not be saved: ";
constexpr const char* kClosing = "The shell goes on with the options as they are.";
constexpr int kBoxWidth = 66;
constexpr int kTextMargin = 3;
constexpr int kButtonWidth = 10;

}  // namespace

std::string saveFailureText(const SaveFailure& failure) {
    std::string text = kOpening + failure.what;
    if (!failure.path.empty()) {
        text += ", " + util::visibleText(failure.path);
    }
    // An error of 0 means there is no system message to add, so strerror is not asked.
    if (failure.error != 0) {
        text += std::string(", ") + std::strerror(failure.error);
    }
    return text + ".\n" + kClosing;
}

void showSaveFailure(ui::Application& app, const SaveFailure& failure) {
    const std::string text = saveFailureText(failure);
    const int textWidth = kBoxWidth - 2 * kTextMargin;
    // Wrapped at 66 - 2 * 3 = 60 columns, the width of the StaticText below, so that the count
    // matches the rows it needs.
    const int lines = static_cast<int>(ui::StaticText::wrap(text, textWidth).size());
    // With two lines of text, they take rows 2 and 3, row 4 stays blank, the button starts at row
    // 5 and the box is 8 rows high.
    const int buttonRow = 2 + lines + 1;
    ui::Dialog box({0, 0, kBoxWidth, buttonRow + 3}, kTitle);
    box.setCentred(true);
    box.add<ui::StaticText>(ui::Rect{kTextMargin, 2, kBoxWidth - kTextMargin, 2 + lines}, text);
    const int left = (kBoxWidth - kButtonWidth) / 2;
    box.add<ui::Button>(ui::Rect{left, buttonRow, left + kButtonWidth, buttonRow + 2}, "~O~k",
                        ui::cmOK, true);
    box.focusFirst();
    app.execView(&box);
}

void SaveSettings(ui::Application& app) {
    if (const auto failure = saveSettingsFile()) {
        showSaveFailure(app, *failure);
    }
}

}  // namespace tambrilo
