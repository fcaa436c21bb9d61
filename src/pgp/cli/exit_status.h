#pragma once

// How a run of pgp ends, as the program's entry sees it, and the exit status
// each ending gives. A command's own result (the commands' kSuccess,
// kFailure and the like) is passed on as it is.

namespace pgp {

enum class Ending {
    Success,      // what was asked was done (or the usage was asked for)
    Failure,      // it could not be done
    UsageError,   // the command line or the environment asks for nothing pgp does
    Interrupted,  // an interrupt (Ctrl-C, SIGTERM) ended it
};

int exitStatus(Ending ending);

}  // namespace pgp
