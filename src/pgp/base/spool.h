#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/unique_fd.h"
#include "util/result.h"

// A private file for text that would otherwise be held in memory (standard
// input and output in filter mode, a text only to be shown): mode 0600 in
// TMPDIR, else /var/tmp (a runtime directory lives in RAM and is small),
// without a name wherever the file system allows, so that nothing is left
// behind even after a kill.

namespace pgp {

class Spool {
  public:
    Spool();
    bool ok() const { return static_cast<bool>(fd_); }
    const std::string& error() const { return error_; }
    int fd() const { return fd_.get(); }
    // A name by which this process can open the file again.
    std::string path() const;
    bool write(std::string_view data);
    // Everything read from `from` until its end, or until more than `most`
    // bytes are in (the caller sees that by the size); the reason when the
    // spool could not be made, or on a read or write error.
    util::Result<void> fill(int from, size_t most = SIZE_MAX);
    // Empties it, ready to be written again from its start.
    bool reset();
    // The file's whole contents written to `to` from its start.
    bool copyTo(int to) const;
    // Rewinds for reading from the start.
    bool rewind() const;
    size_t size() const;

  private:
    os::UniqueFd fd_;
    std::string error_;
};

}  // namespace pgp
