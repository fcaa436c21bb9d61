#pragma once

#include <functional>

namespace pgp {

// Runs the whole command; an exception that reaches this far (memory running
// out included) is reported plainly on standard error once every object of
// the command has been destroyed (so that its private home is gone), and the
// exit code is a failure's.
int runGuarded(const std::function<int()>& command);

}  // namespace pgp
