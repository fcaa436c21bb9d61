#include "ui/message_box.h"

#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/static_text.h"

namespace ui {

namespace {

constexpr int boxWidth = 40;
constexpr int boxHeight = 9;
constexpr int buttonWidth = 10;
constexpr int buttonGap = 2;
constexpr int buttonRow = boxHeight - 3;

const char* titleOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning:
            return "Warning";
        case MessageKind::Error:
            return "Error";
        case MessageKind::Information:
            return "Information";
        case MessageKind::Confirm:
            break;
    }
    return "Confirm";
}

struct ButtonSpec {
    unsigned flag;
    const char* title;
    Command command;
};

constexpr ButtonSpec buttonOrder[] = {
    {mb::Yes, "~Y~es", cmYes},
    {mb::No, "~N~o", cmNo},
    {mb::OK, "~O~k", cmOK},
    {mb::Cancel, "~C~ancel", cmCancel},
};

}  // namespace

Command messageBox(Application& app, std::string_view text, MessageKind kind, unsigned buttons) {
    Dialog box({0, 0, boxWidth, boxHeight}, titleOf(kind));
    box.setCentred(true);
    box.add<StaticText>(Rect{3, 2, boxWidth - 3, buttonRow}, text);

    std::vector<ButtonSpec> chosen;
    for (const ButtonSpec& b : buttonOrder)
        if ((buttons & b.flag) != 0)
            chosen.push_back(b);
    const int count = static_cast<int>(chosen.size());
    int x = (boxWidth - count * buttonWidth - (count - 1) * buttonGap) / 2;
    for (const ButtonSpec& b : chosen) {
        box.add<Button>(Rect{x, buttonRow, x + buttonWidth, buttonRow + 2}, b.title, b.command,
                        &b == &chosen.front());
        x += buttonWidth + buttonGap;
    }
    box.focusFirst();
    return app.execView(&box);
}

}  // namespace ui
