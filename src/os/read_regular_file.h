#pragma once

#include <cstddef>
#include <string>

// Whole-file reads of data from outside that must neither wait nor grow
// without end: only a regular file is read (a symbolic link to one counts),
// and only up to a limit.

namespace os {

enum class ReadProblem {
    None,
    System,      // the system refused: `error` holds errno (ENOENT: no such file)
    NotRegular,  // a directory, device (such as /dev/zero), FIFO or socket
    TooLarge,    // more than the limit, or it grew past it while being read
};

struct FileContents {
    std::string data;  // empty unless read
    ReadProblem problem = ReadProblem::None;
    int error = 0;

    bool read() const { return problem == ReadProblem::None; }
};

// The contents of `path` when it is a regular file of at most `limit`
// bytes. Opening does not wait (a FIFO would wait for a writer) and takes no
// controlling terminal; what is not a regular file is refused before any
// byte is read.
FileContents readRegularFile(const std::string& path, std::size_t limit);

}  // namespace os
