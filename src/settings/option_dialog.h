#pragma once

// What the four dialogs of the Options menu share: their button texts. Each
// is asked with ui::askDialog, loaded with its part of the settings, and
// only Ok changes the settings.

namespace tambrilo {

inline constexpr const char* kOkButtonText = "~O~k";
inline constexpr const char* kCancelButtonText = "~C~ancel";

}  // namespace tambrilo
