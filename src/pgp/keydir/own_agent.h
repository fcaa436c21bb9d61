#pragma once

#include <sys/types.h>

#include <string>

// GnuPG's agent for a private home, started by pgp itself as a child of its
// own rather than by gpg: pgp binds and listens at the socket gpg will use,
// then starts `gpg-agent --supervised` with that socket, and gpg connects to
// it at once. The agent's start overlaps gpg's own, and neither the agent's
// daemon fork nor gpg's wait for the new agent is paid. The agent dies with
// pgp (however pgp ends) and is waited for here; its socket file, which a
// supervised agent never removes, is removed when it has gone.

namespace pgp {

class OwnAgent {
  public:
    OwnAgent() = default;
    ~OwnAgent() { end(); }
    OwnAgent(const OwnAgent&) = delete;
    OwnAgent& operator=(const OwnAgent&) = delete;

    // Starts the agent of `home` listening at `socketDir`/S.gpg-agent;
    // false when it could not be (no socket could be bound there, say):
    // gpg then starts an agent of its own as it would. An agent that cannot
    // run after all leaves the socket closed, and gpg starts its own too.
    bool start(const std::string& home, const std::string& socketDir);
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Asks the agent to end without waiting for it (while gpg, which needs
    // it no more, goes on); it ends once gpg has let it go.
    void letGo();
    // Ends the agent, waits for it (a few seconds at the most, then it is
    // killed) and removes its socket file. Nothing when none runs.
    void end();

  private:
    pid_t pid_ = 0;
    std::string socketPath_;
    ino_t socketInode_ = 0;  // of the socket file bound for the agent
    bool leaving_ = false;
};

}  // namespace pgp
