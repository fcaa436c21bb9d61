#include "pgp/cli/exit_status.h"

namespace pgp {

int exitStatus(Ending ending) {
    switch (ending) {
        case Ending::Success:
            return 0;
        case Ending::Failure:
            return 1;
        case Ending::UsageError:
            return 2;
        case Ending::Interrupted:
            return 130;  // 128 + SIGINT, as a shell reports it
    }
    return 1;
}

}  // namespace pgp
