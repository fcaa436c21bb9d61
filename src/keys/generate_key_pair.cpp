/*
 * Starts PGP's key generation with a fixed option, without asking anything first.
 */
#include "app/shell_app.h"
#include "run/program_runner.h"

namespace tambrilo {

namespace {
constexpr const char* GenerateKeyOption = "-kg";
}  // namespace

void TShellApp::GenerateKeyPair() {
    RunPgp(GenerateKeyOption);
}

}  // namespace tambrilo
