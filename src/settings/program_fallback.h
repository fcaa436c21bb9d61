#pragma once

#include <string>

#include "settings/settings.h"

// What the viewer, the editor and the message editor run when their setting
// is empty, as on a fresh install: Debian's sensible-pager (the viewer) or
// sensible-editor (both editors) when the PATH holds it, else the command
// line in $PAGER, or in $VISUAL and then $EDITOR. The stored settings stay
// empty, so that a saved file keeps its meaning.

namespace tambrilo {

// The three programs of Options > External programs.
enum class ExternalProgram { Viewer, Editor, MessageEditor };

struct ProgramFallback {
    std::string commandLine;  // empty: there is none
    std::string from;         // where it came from: "sensible-pager", "$PAGER", ...
};

// The fallback for `program` from the PATH and the environment as they are now.
ProgramFallback programFallback(ExternalProgram program);

// The setting of `program` in `data`.
const std::string& storedCommandLine(const TExternalProgramData& data, ExternalProgram program);

// The command line that runs for `program`: its setting when that is not
// empty, else the fallback's; empty when there is neither.
std::string commandLineInEffect(ExternalProgram program);

}  // namespace tambrilo
