#pragma once

// Errors from the system, shown and used as the DOS error numbers the shell
// speaks of (2 file not found, 3 path not found, 5 access denied, ...).

namespace os {

enum class Operation { Read, Write, Start, Other };

// The DOS number for errno `err` after `operation` on `path` (the path decides
// between "file not found" and "path not found" for ENOENT).
int dosError(int err, Operation operation, const char* path = nullptr);

// Ends the program with the run time's fatal report: restores the terminal,
// writes "Runtime error N: WHAT" to standard error and exits with code N.
[[noreturn]] void fatalRuntimeError(int number, const char* what);

}  // namespace os
