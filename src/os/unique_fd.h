#pragma once

#include <optional>
#include <utility>

// A file descriptor that closes itself, and the two ends of a pipe as a pair
// of them: no descriptor is closed by hand, on any way out.

namespace os {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    // Closes the descriptor held (if any) and takes `fd` in its place.
    void reset(int fd = -1);
    int release() { return std::exchange(fd_, -1); }
    // Closes the descriptor now; false (errno set) when the system reports a
    // failure, as a device may do for a write only on close, or when none
    // was held.
    bool close();

  private:
    int fd_ = -1;
};

struct PipePair {
    UniqueFd read;
    UniqueFd write;
};

// A pipe whose ends are closed on exec; nothing when the system refuses one.
std::optional<PipePair> openPipe();

// open(2) with O_CLOEXEC added; an invalid descriptor on failure (errno set).
UniqueFd openFile(const char* path, int flags, int mode = 0);

}  // namespace os
