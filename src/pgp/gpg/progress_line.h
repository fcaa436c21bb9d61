#pragma once

#include <string>

#include "pgp/gpg/gpg_status.h"

// A progress line for work on large files, drawn from gpg's PROGRESS status
// lines on standard error and updated in place: only when standard error is
// a terminal, and only for files large enough to wait for.

namespace pgp {

class ProgressLine final : public StatusHandler {
  public:
    ProgressLine();
    ~ProgressLine() override;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // gpg reports progress only when asked to: these arguments ask it, or
    // nothing when no line would be drawn.
    bool wanted() const { return shown_; }
    void take(const StatusLine& line) override;

    // The text of the line for `done` of `total` bytes.
    static std::string text(long long done, long long total);

  private:
    bool shown_;
    bool drawn_ = false;
    int lastPercent_ = -1;
};

}  // namespace pgp
