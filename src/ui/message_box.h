#pragma once

#include <string_view>

#include "ui/commands.h"

namespace ui {

class Application;

enum class MessageKind { Warning, Error, Information, Confirm };

// Buttons of a message box, combined with |.
namespace mb {
inline constexpr unsigned kOk = 1;
inline constexpr unsigned kCancel = 2;
inline constexpr unsigned kYes = 4;
inline constexpr unsigned kNo = 8;
}  // namespace mb

// A modal box of 40 by 9 cells centred on the desktop, titled "Warning",
// "Error", "Information" or "Confirm", with the text wrapped inside and the
// requested buttons in the order Yes, No, Ok, Cancel (the first is the
// default). Returns the command that closed it (Esc: cmCancel).
Command messageBox(Application& app, std::string_view text, MessageKind kind, unsigned buttons);

}  // namespace ui
