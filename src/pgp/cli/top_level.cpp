/*
 * Turns an exception that escapes a command into a one-line report on standard error and exit code
 * 1; a command that returns normally has its own code passed through.
 */
#include "pgp/cli/top_level.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "os/write_all.h"
#include "pgp/base/text.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

constexpr int kStopped = 1;

// Written in pieces, so that a report of memory running out needs none.
void report(std::string_view line) {
    (void)(os::writeAll(2, "\npgp: ") && os::writeAll(2, line) && os::writeAll(2, "\n"));
}

}  // namespace

int runGuarded(const std::function<int()>& command) {
    try {
        return command();
    } catch (const std::bad_alloc&) {
        // This handler must precede the one for std::exception, its base class, which builds
        // strings and could throw again with memory gone.
        report("out of memory; the command was stopped.");
    } catch (const std::exception& e) {
        report("the command was stopped by an internal error: " + util::visibleText(e.what()) +
               ".");
    } catch (...) {
        report("the command was stopped by an internal error.");
    }
    return kStopped;
}

}  // namespace pgp
