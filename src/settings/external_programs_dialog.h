#pragma once

#include "settings/settings.h"
#include "ui/application.h"
#include "ui/data_record.h"
#include "ui/dialog.h"

namespace tambrilo {

// Options/External programs: the command lines of the file viewer, the
// editor and the message editor, exchanged as one TExternalProgramData.
class TExternalProgramsDialog : public ui::Dialog {
  public:
    TExternalProgramsDialog();
};

// The dialog's record, fields in the order of its controls.
ui::DataRecord toRecord(const TExternalProgramData& data);
TExternalProgramData externalProgramDataFromRecord(const ui::DataRecord& record);

// Shows the three command lines and keeps what the user typed on Ok, without
// any validation.
void ExternalPrograms(ui::Application& app);

}  // namespace tambrilo
