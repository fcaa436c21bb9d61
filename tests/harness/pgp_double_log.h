#pragma once

#include <optional>
#include <string>
#include <vector>

// Reads back the records that the PGP test double appends to the file named
// by PGP_DOUBLE_LOG, one per run (the format is described in
// tests/pgp_double/main.cpp).

namespace harness {

struct PgpDoubleRun {
    std::string argv0;
    std::vector<std::string> args;
    std::optional<std::string> cwd;
    std::optional<std::string> pgpPath;
    std::optional<std::string> home;
    std::string tty;
    std::string ignoredSignals;
    std::string blockedSignals;
    std::optional<std::string> input;
};

// Every run recorded in `path`, oldest first; none when the file does not
// exist. Throws std::runtime_error on a malformed record.
std::vector<PgpDoubleRun> readPgpDoubleLog(const std::string& path);

// The path of the test double as built.
std::string pgpDoublePath();

}  // namespace harness
