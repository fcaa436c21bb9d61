#pragma once

#include <string>

#include "files/encrypt_data.h"
#include "ui/application.h"
#include "ui/dialog.h"

namespace tambrilo {

// The encryption options: recipients, kind of key and five file options.
// Built with its controls; the focus is on the recipients line.
class TEncryptDialog : public ui::Dialog {
  public:
    explicit TEncryptDialog(const std::string& fileName);

    // Builds the argument string from copies of both and runs PGP with it.
    void RunEncryption(const std::string& fileName, const TEncryptData& data);
};

// Encryption options for `fileName`, then PGP when the user confirms. The
// answers go into EncryptData, however the dialog closed.
void EncryptOptions(ui::Application& app, const std::string& fileName);

}  // namespace tambrilo
