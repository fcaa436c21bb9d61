#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Running a child program on the terminal, in the two ways the shell knows:
// the plain load-and-run, which leaves its outcome in the operating system's
// error code, and the spawner, which answers -1 when the child could not be
// started and keeps the reason in an error code of its own. Either way the
// child gets the shell's environment unchanged, the terminal as it is handed
// over (the caller puts it back in its normal mode first), default signal
// dispositions and an empty signal mask; while it runs the shell ignores
// SIGINT and SIGQUIT, so Ctrl-C reaches the child alone, and passes SIGTERM
// and SIGHUP on to it: once the child has ended (or been killed when it does
// not end in time) and the terminal is back, the shell ends by that signal.

namespace os {

// The values the spawner is prepared with once at start-up. The shell is
// never swapped out and nothing here acts on them; they stay because the
// platform rules keep them readable (getSpawnerParameters), as the swap
// options and the resident sizes the shell was always started with.
struct SpawnerParameters {
    std::string swapDir;
    unsigned swapTargets = 0;
    int minResident = 0;
    int stackSize = 0;
    bool prepared = false;
};

void spawnerInit(std::string_view swapDir, unsigned swapTargets, int minResident, int stackSize);
const SpawnerParameters& getSpawnerParameters();

// Starts `program` (never looked up in PATH, never run through a shell) with
// argv[0] = program and then `args`, and waits until it has ended. Returns 0
// once the child has run, whatever its exit status, or the errno that kept it
// from starting. A path or argument holding a NUL byte is refused before
// anything runs (ENOENT for the path, EINVAL for an argument), since passing
// it would silently cut it.
int startChild(const std::string& program, const std::vector<std::string>& args);

// Replaces startChild for the two ways below (tests); an empty function puts
// the real one back.
using ChildStarter =
    std::function<int(const std::string& program, const std::vector<std::string>& args)>;
void setChildStarter(ChildStarter starter);

// The operating system's error code as a DOS number: 0 after a successful
// plain load-and-run, else why the child could not be started.
int getDosError();
void clearDosError();

// The plain load-and-run: the outcome is left in getDosError() only.
void loadAndRun(const std::string& program, const std::vector<std::string>& args);

// The spawner: -1 when the child could not be started, getSpawnError() then
// holds the DOS number of the reason; otherwise 0 (the exit status is not
// kept), and the spawner's error code is cleared. `environment` 0 gives the
// child the shell's own environment, the only selector there is.
int spawn(const std::string& program, const std::vector<std::string>& args, int environment);
int getSpawnError();
void clearSpawnError();

}  // namespace os
