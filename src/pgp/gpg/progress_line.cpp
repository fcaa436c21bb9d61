/*
 * Turns gpg's progress status lines into one line on standard error, rewritten in place and wiped
 * by the destructor if it was ever drawn.
 */
#include "pgp/gpg/progress_line.h"

#include <unistd.h>

#include "os/write_all.h"

namespace pgp {

namespace {

constexpr long long kWorthShowing = 8ll << 20;  // smaller files are done before one looks
constexpr long long kMegabyte = 1 << 20;

}  // namespace

ProgressLine::ProgressLine() : shown_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
    if (drawn_) {
        (void)os::writeAll(STDERR_FILENO, "\r\033[K");
    }
}

std::string ProgressLine::text(long long done, long long total) {
    long long percent = total > 0 ? done * 100 / total : 0;
    return "Working: " + std::to_string(percent) + "% of " +
           std::to_string((total + kMegabyte - 1) / kMegabyte) + " MB";
}

void ProgressLine::take(const StatusLine& line) {
    if (!shown_ || line.status != Status::Progress) {
        return;
    }
    // From the end: the name that leads the line may hold blanks.
    size_t n = line.args.size();
    // The units word is optional, so the numbers are found by counting back from it. With the
    // arguments "a.bin 63 5120 10240 KiB", last is 4, done is 5242880 and total is 10485760, which
    // shows as 50% of 10 MB.
    std::string units = n > 0 && line.number(n - 1, -1) < 0 ? line.args[n - 1] : "";
    size_t last = units.empty() ? n : n - 1;
    if (last < 2) {
        return;
    }
    long long scale = units == "KiB" ? 1024 : (units == "MiB" ? kMegabyte : 1);
    long long done = line.number(last - 2) * scale, total = line.number(last - 1) * scale;
    if (total < kWorthShowing || done < 0 || done > total) {
        return;
    }
    int percent = static_cast<int>(done * 100 / total);
    // Drawing only when the whole percent changes keeps frequent status lines from flooding the
    // terminal.
    if (percent == lastPercent_) {
        return;
    }
    lastPercent_ = percent;
    drawn_ = true;
    (void)os::writeAll(STDERR_FILENO, "\r" + text(done, total) + "\033[K");
}

}  // namespace pgp
