#pragma once

#include "settings/settings.h"
#include "ui/application.h"
#include "ui/data_record.h"
#include "ui/dialog.h"

namespace tambrilo {

// Options/Directories: PGP's directory, the keyring directory and the name
// of PGP's executable, exchanged as one TDirectoryData.
class TDirectoryDialog : public ui::Dialog {
  public:
    TDirectoryDialog();
};

// The dialog's record, fields in the order of its controls.
ui::DataRecord toRecord(const TDirectoryData& data);
TDirectoryData directoryDataFromRecord(const ui::DataRecord& record);

// Stores the effective values into the settings (they stay there even when
// the user cancels), shows them and keeps what the user typed on Ok, without
// any validation.
void DirectorySetup(ui::Application& app);

}  // namespace tambrilo
