#pragma once

#include "run/screen_handover.h"
#include "ui/application.h"

namespace tambrilo {

// Hands the application's terminal to a child program and takes it back:
// the windowing layer's suspend, resume and redraw.
class ApplicationHandover final : public ScreenHandover {
  public:
    explicit ApplicationHandover(ui::Application& app) : app_(app) {}
    void leave() override;
    void comeBack() override;
    void redraw() override;

  private:
    ui::Application& app_;
};

}  // namespace tambrilo
