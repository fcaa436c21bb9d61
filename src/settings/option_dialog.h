#pragma once

#include <optional>
#include <string>

#include "ui/application.h"
#include "ui/data_record.h"
#include "ui/dialog.h"

// What the four dialogs of the Options menu share: their button texts, the
// storing of an effective value before or after a dialog, and the modal run
// that loads a record and reads it back.

namespace tambrilo {

inline constexpr const char* OkButtonText = "~O~k";
inline constexpr const char* CancelButtonText = "~C~ancel";

// Stores an accessor's effective value into a setting. A value the setting
// cannot hold whole (longer than a setting, or holding a line or file end of
// the configuration file) leaves the field empty instead, so that the
// accessor goes on finding the whole value rather than a cut one.
void StoreEffectiveValue(std::string& field, std::string value);

// Loads `record` into the dialog, runs it modally on the application's
// desktop and returns the record read back when it ended with Ok; nothing
// after Cancel, Esc or the close icon.
std::optional<ui::DataRecord> ExecuteWithRecord(ui::Application& app, ui::Dialog& dialog,
                                                const ui::DataRecord& record);

}  // namespace tambrilo
