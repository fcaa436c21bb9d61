#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// The half of a test program's run that goes as on a login: when the
// environment holds TAMBRILO_TEST_LOGIN, the program (started as root) takes
// a user id of its own that no account has, makes /run/user/UID for it as
// logind does (a tmpfs, mode 0700, the user's own; a plain directory where no
// file system can be mounted), sets XDG_RUNTIME_DIR to it and goes on as
// that user. A helper left behind as root ends that user's processes and
// removes the directory once the program has ended. Each test program has a
// user of its own, so that no other test pulls the directory from under its
// agents.

namespace harness {

struct LoginUser {
    uid_t uid = 0;
    std::string runtimeDir;  // /run/user/UID
    bool inMemory = false;   // a tmpfs was mounted there
};

// The run is the login half.
bool loginHalf();
// Becomes the login user (once, before the tests run); nothing when it did,
// or when this is not the login half, else why it cannot (the tests of the
// half are then skipped with that reason).
std::optional<std::string> enterLoginUser();
// Why the tests of the login half are skipped, when they are.
std::optional<std::string> loginSkipReason();
// The user the login half runs as; nullptr outside it.
const LoginUser* loginUser();

// The directory holding the built programs, as the running user can run them.
std::string builtProgramsDir();

// The process ids and command lines of the gpg-agents alive (not defunct)
// that run as `uid`.
std::vector<std::string> agentsOfUser(uid_t uid);

}  // namespace harness
