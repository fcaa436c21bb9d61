#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pgp/base/pending_file.h"
#include "pgp/base/spool.h"
#include "pgp/gpg/gpg_results.h"

namespace pgp {

// The most text that is shown on the screen alone (-m, a message for the eyes
// only): more than anyone reads on a screen, and a bound on the spool.
constexpr size_t kShownLimit = size_t{16} << 20;

// Where the decrypted text goes while gpg works: into a temporary file beside
// the output, or into the spool when it is only to be shown (-m, or a message
// for the eyes only, which is never written to an output file) or goes to
// standard output, or nowhere. A text only to be shown has a limit. Undecided
// waits for the literal data's name: the spool for the eyes only, else
// `otherwise`.
class PlainSink {
  public:
    enum class Where { Undecided, File, Spooled, Nowhere };
    PlainSink(PendingFile* file, Spool* spool, Where where, Where otherwise, bool shownOnly,
              const DecryptHandler& decrypt)
        : file_(file),
          spool_(spool),
          where_(where),
          otherwise_(otherwise),
          shownOnly_(shownOnly),
          decrypt_(decrypt) {}

    bool take(std::string_view data);
    bool tooLarge() const { return tooLarge_; }

  private:
    // gpg names the literal data before it writes any; until then it is held.
    bool decide(size_t more);
    bool spool(std::string_view data);

    PendingFile* file_;
    Spool* spool_;
    Where where_;
    Where otherwise_;
    bool shownOnly_;
    const DecryptHandler& decrypt_;
    std::string held_;
    size_t spooled_ = 0;
    bool tooLarge_ = false;
};

}  // namespace pgp
