#pragma once

#include <optional>

#include "ui/application.h"
#include "ui/data_record.h"
#include "ui/dialog.h"

// What the four dialogs of the Options menu share: their button texts and the
// modal run that loads a record and reads it back.

namespace tambrilo {

inline constexpr const char* kOkButtonText = "~O~k";
inline constexpr const char* kCancelButtonText = "~C~ancel";

// Loads `record` into the dialog, runs it modally on the application's
// desktop and returns the record read back when it ended with Ok; nothing
// after Cancel, Esc or the close icon.
std::optional<ui::DataRecord> executeWithRecord(ui::Application& app, ui::Dialog& dialog,
                                                const ui::DataRecord& record);

}  // namespace tambrilo
