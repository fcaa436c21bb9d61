#pragma once

#include <string>
#include <vector>

// What tests read back from the disk.

namespace harness {

// The whole of a file, byte for byte; empty when it cannot be read.
std::string readFile(const std::string& path);

// The names in a directory, sorted, without "." and ".."; none when it
// cannot be read. Only the directory is read, never an entry (a FIFO or a
// device in it would never end).
std::vector<std::string> namesIn(const std::string& dir);

}  // namespace harness
