/*
 * Builds a dialog on the stack from a text and a set of button flags, runs it through the
 * application and returns the resulting command. Button order comes from the table, not from the
 * flags.
 */
#include "ui/message_box.h"

#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/static_text.h"

namespace ui {

namespace {

constexpr int kBoxWidth = 40;
constexpr int kBoxHeight = 9;
constexpr int kButtonWidth = 10;
constexpr int kButtonGap = 2;
constexpr int kButtonRow = kBoxHeight - 3;

const char* titleOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning:
            return "Warning";
        case MessageKind::Error:
            return "Error";
        case MessageKind::Information:
            return "Information";
        // Leaves the switch for the shared return below, which also serves a value outside the
        // enum.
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

constexpr ButtonSpec kButtonOrder[] = {
    {mb::kYes, "~Y~es", cmYes},
    {mb::kNo, "~N~o", cmNo},
    {mb::kOk, "~O~k", cmOK},
    {mb::kCancel, "~C~ancel", cmCancel},
};

}  // namespace

Command messageBox(Application& app, std::string_view text, MessageKind kind, unsigned buttons) {
    Dialog box({0, 0, kBoxWidth, kBoxHeight}, titleOf(kind));
    box.setCentred(true);
    box.add<StaticText>(Rect{3, 2, kBoxWidth - 3, kButtonRow}, text);

    std::vector<ButtonSpec> chosen;
    for (const ButtonSpec& b : kButtonOrder) {
        if ((buttons & b.flag) != 0) {
            chosen.push_back(b);
        }
    }
    const int count = static_cast<int>(chosen.size());
    // Centres the row of buttons: two take 22 of 40 columns, so they start at 9 and 21.
    int x = (kBoxWidth - count * kButtonWidth - (count - 1) * kButtonGap) / 2;
    for (const ButtonSpec& b : chosen) {
        // The default button is found by address, so b must stay a reference into chosen; a copy
        // would never match.
        box.add<Button>(Rect{x, kButtonRow, x + kButtonWidth, kButtonRow + 2}, b.title, b.command,
                        &b == &chosen.front());
        x += kButtonWidth + kButtonGap;
    }
    box.focusFirst();
    return app.execView(&box);
}

}  // namespace ui
