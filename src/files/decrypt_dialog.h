#pragma once

#include <string>

#include "files/decrypt_data.h"
#include "ui/application.h"
#include "ui/dialog.h"

namespace tambrilo {

// The decryption options: output to disk or screen and two file options.
// Built with its controls; it opens with output to disk and both boxes
// clear, the focus on the output buttons.
class TDecryptDialog : public ui::Dialog {
  public:
    explicit TDecryptDialog(const std::string& fileName);
};

// Decryption options for `fileName`, then PGP unless cancelled. The answers
// go into DecryptData, however the dialog closed.
void DecryptOptions(ui::Application& app, const std::string& fileName);

// Builds the argument string from a copy of the file name and runs PGP.
void RunDecryption(const std::string& fileName, TDecryptData data);

}  // namespace tambrilo
