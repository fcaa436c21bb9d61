/*
 * Finds the command line for a viewer or an editor, looking the fallback up afresh at each call.
 * commandLineInEffect reads the global Settings and turns to programFallback only when the stored
 * text is empty. programFallback tries the PATH before the environment variables and writes
 * nothing back to the settings.
 */
#include "settings/program_fallback.h"

#include <initializer_list>
#include <optional>

#include "os/environment.h"
#include "os/program_search.h"

namespace tambrilo {

namespace {

constexpr const char* kSensiblePager = "sensible-pager";
constexpr const char* kSensibleEditor = "sensible-editor";
constexpr const char* kPagerVariable = "PAGER";
constexpr const char* kVisualVariable = "VISUAL";
constexpr const char* kEditorVariable = "EDITOR";

bool onSearchPath(const char* program) {
    const std::optional<std::string> path = os::environmentVariable("PATH");
    // An unset PATH counts as "not found", and the search is then not made at all.
    return path && !os::findInSearchPath(*path, program).empty();
}

}  // namespace

ProgramFallback programFallback(ExternalProgram program) {
    const bool viewer = program == ExternalProgram::Viewer;
    const char* sensible = viewer ? kSensiblePager : kSensibleEditor;
    if (onSearchPath(sensible)) {
        return {sensible, sensible};
    }
    const std::initializer_list<const char*> pager = {kPagerVariable};
    const std::initializer_list<const char*> editors = {kVisualVariable, kEditorVariable};
    for (const char* variable : viewer ? pager : editors) {
        const std::optional<std::string> value = os::environmentVariable(variable);
        // A variable set to nothing is passed over like an unset one: with VISUAL empty and
        // EDITOR=vi the result is {"vi", "$EDITOR"}.
        if (value && !value->empty()) {
            return {*value, std::string("$") + variable};
        }
    }
    return {};
}

const std::string& storedCommandLine(const TExternalProgramData& data, ExternalProgram program) {
    switch (program) {
        case ExternalProgram::Viewer:
            return data.ViewerCmd;
        case ExternalProgram::Editor:
            return data.EditorCmd;
        case ExternalProgram::MessageEditor:
            // Leaves the switch for the return below it, so that the function ends in a return
            // whatever the value.
            break;
    }
    return data.MessageEditorCmd;
}

std::string commandLineInEffect(ExternalProgram program) {
    const std::string& stored = storedCommandLine(Settings.ExternalProgramData, program);
    return stored.empty() ? programFallback(program).commandLine : stored;
}

}  // namespace tambrilo
