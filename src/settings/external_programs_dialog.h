#pragma once

#include <string>

#include "settings/program_fallback.h"
#include "settings/settings.h"
#include "ui/application.h"
#include "ui/data_record.h"
#include "ui/dialog.h"

namespace tambrilo {

// Options/External programs: the command lines of the file viewer, the
// editor and the message editor, exchanged as one TExternalProgramData.
// Under each line the dialog names what runs while it is empty.
class TExternalProgramsDialog : public ui::Dialog {
  public:
    TExternalProgramsDialog();
};

// The line under a command line: "When empty: sensible-pager", "When empty:
// less -R ($PAGER)" or "When empty: none found".
std::string fallbackText(ExternalProgram program);

// The dialog's record, fields in the order of its controls.
ui::DataRecord toRecord(const TExternalProgramData& data);
TExternalProgramData externalProgramDataFromRecord(const ui::DataRecord& record);

// Shows the three command lines and keeps what the user typed on Ok, without
// any validation.
void ExternalPrograms(ui::Application& app);

}  // namespace tambrilo
