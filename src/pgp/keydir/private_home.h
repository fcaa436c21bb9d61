#pragma once

#include <string>
#include <string_view>

#include "os/unique_fd.h"
#include "pgp/keydir/own_agent.h"
#include "util/result.h"

// The private GnuPG home (0700, never ~/.gnupg) in which gpg works for a
// PGP 2 key directory: the home kept for the key directory between commands
// (working_home.h), locked for this command, or, where none can be had or
// another command uses it, a fresh one of the command's own, made in the
// runtime directory in memory, else under TMPDIR or /tmp, and removed at
// its end with what GnuPG made for it below /run/user/UID/gnupg/. GnuPG's
// agent for the home is ended wherever its sockets are.

namespace pgp {

// The agent's configuration in a private home: it caches no pass phrase and
// takes them from pgp (loopback). Its key files are kept in the plain
// S-expression form: GnuPG 2.2 writes the newer "Key:" form with runs of
// spaces squeezed out, strings included, and a key whose protection's salt
// holds two spaces (or a parenthesis and a space) is then never unlocked
// again by its pass phrase.
inline constexpr const char* kHomeAgentConf =
    "default-cache-ttl 0\nmax-cache-ttl 0\nallow-loopback-pinentry\n"
    "disable-extended-key-format\n";

// A file of the private home: mode 0600, and not flushed to disk, for the
// home is thrown away at the end of the command.
bool writeHomeFile(const std::string& path, std::string_view data);

class PrivateHome {
  public:
    PrivateHome() = default;
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // Takes the home kept for `keyDir`, locked for the command; a failure
    // when there is none to be had, its message a note that may say why.
    util::Result<void> takeKept(const std::string& keyDir);
    // A fresh home of the command's own in place of the one held (a kept
    // home stays locked until releaseKeptLock()).
    util::Result<void> makeFresh();
    void releaseKeptLock();
    // Nothing of the command's own to remove: the home is not its.
    void forget() { path_.clear(); }

    const std::string& path() const { return path_; }
    const std::string& socketDir() const { return socketDir_; }
    bool active() const { return !path_.empty(); }
    bool kept() const { return kept_; }
    // The kept home is in the runtime directory in memory: it may hold
    // copies of secret keys between commands.
    bool holdsSecrets() const { return holdsSecrets_; }

    // Starts the home's agent as pgp's own child, ready for gpg before gpg
    // starts (own_agent.h); where it cannot be, gpg starts one as it would.
    void startAgent();
    // Ends the home's agent, pgp's own or one that gpg started.
    void endAgent();
    // The home's agent is asked to end now, while the command goes on
    // without it; endAgent and the home's end wait for it to be gone.
    void letAgentGo();

  private:
    void awaitLeavingAgent() const;

    std::string path_;
    std::string socketDir_;  // where the home's agent listens
    os::UniqueFd lock_;      // the kept home's, held for the command
    OwnAgent agent_;
    // The agent asked to end by letAgentGo: its process id, until it is gone.
    mutable std::string leavingAgent_;
    bool kept_ = false;
    bool holdsSecrets_ = false;
};

// Removes what killed commands of ours left behind: their own homes, and
// the kept homes that no command will use again, their agents ended first.
void sweepDeadHomes();

}  // namespace pgp
