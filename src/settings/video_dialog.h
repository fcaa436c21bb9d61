#pragma once

#include <cstdint>

#include "ui/application.h"
#include "ui/dialog.h"

namespace tambrilo {

// Options/Video configuration: the display type as the index of a radio
// button (0 colour, 1 monochrome, 2 LCD); its record is that index alone.
class TVideoDialog : public ui::Dialog {
  public:
    TVideoDialog();

    // The item that shows `displayType`: by its low byte, so a screen of more
    // than 25 rows marks the scheme it runs in; an unknown mode marks colour.
    static std::uint16_t itemOf(std::uint16_t displayType);
    static std::uint16_t displayTypeOf(std::uint16_t item);
};

// Marks the item of DisplayType and, when Ok ends the dialog with another
// item marked, sets DisplayType to that item's mode. The running screen is
// not switched: the new type takes effect at the next start, once saved.
void VideoConfiguration(ui::Application& app);

}  // namespace tambrilo
