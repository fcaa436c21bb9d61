/*
 * Calls keepOutOfCoreFiles before copying the arguments, without the program name, for runProgram
 * to handle inside runGuarded.
 */
#include <string>
#include <vector>

#include "pgp/core_dumps.h"
#include "pgp/program.h"
#include "pgp/top_level.h"

int main(int argc, char** argv) {
    pgp::keepOutOfCoreFiles();
    return pgp::runGuarded([argc, argv] {
        std::vector<std::string> args(argv + 1, argv + argc);
        return pgp::runProgram(args);
    });
}
