/*
 * Shuts off core files before the arguments are copied, then runs the program inside runGuarded().
 */
#include <string>
#include <vector>

#include "pgp/cli/core_dumps.h"
#include "pgp/cli/program.h"
#include "pgp/cli/top_level.h"

int main(int argc, char** argv) {
    pgp::keepOutOfCoreFiles();
    return pgp::runGuarded([argc, argv] {
        std::vector<std::string> args(argv + 1, argv + argc);
        return pgp::runProgram(args);
    });
}
