#include <string>
#include <vector>

#include "pgp/program.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return pgp::RunProgram(args);
}
