#pragma once

#include <string>

#include "ui/dialog.h"

namespace tambrilo {

// The decryption options: output to disk or screen and two file options.
// Built with its controls; it opens with output to disk and both boxes
// clear, the focus on the output buttons.
class TDecryptDialog : public ui::Dialog {
  public:
    explicit TDecryptDialog(const std::string& fileName);
};

}  // namespace tambrilo
