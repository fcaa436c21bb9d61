#pragma once

#include <string>

// GnuPG's agent for one of our homes. GnuPG puts an agent's sockets below
// /run/user/UID/gnupg/ when that directory exists, else in the home itself;
// gpgconf names the place (and makes the directory). It is asked once for a
// home and the answer is kept in the home, so that the agent can be ended
// over its socket (cheaper than a run of gpgconf), also by a later command
// when this one was killed.

namespace pgp {

// The directory of the home's agent sockets, as gpgconf names it (it makes
// the directory); the home itself when there is no per-user run directory.
// Empty when gpgconf cannot say.
std::string findSocketDir(const std::string& home);

// The socket directory kept in the home; empty when none is kept.
std::string keptSocketDir(const std::string& home);
// Finds the home's socket directory and keeps it in the home (when it is
// not the home itself).
std::string recordSocketDir(const std::string& home);
void keepSocketDir(const std::string& home, const std::string& socketDir);
// The kept one, else found and kept.
std::string socketDirOf(const std::string& home);

// Ends the home's agent where it runs: asked over its socket, else by
// gpgconf. Nothing is started when none runs.
void endAgent(const std::string& home, const std::string& socketDir);

// Ends the agent of a home that is about to be removed and removes the
// socket directory that GnuPG made for it, so that nothing of the home stays
// below /run/user/UID/gnupg/; gpgconf finds both when `socketDir` is not
// known. releaseAgentOf takes the socket directory kept in the home.
void releaseAgent(const std::string& home, const std::string& socketDir);
void releaseAgentOf(const std::string& home);

// The agent at `socketDir` greets and answers a question.
bool agentAnswers(const std::string& socketDir);

// What the agent at `socketPath` does when asked, within a few seconds:
// nothing listens there (gpg would start an agent), it answers, or it takes
// the connection and gives no answer (gpg would wait for it without end).
enum class AgentReply { NoAgent, Answers, Silent };
AgentReply agentReply(const std::string& socketPath);

// Asks the agent at `socketPath` to end (the Assuan command KILLAGENT) and
// waits a little for it to go; false when it could not be asked.
bool askAgentToEnd(const std::string& socketPath);

// Asks the agent listening in `socketDir` to end without waiting for it: its
// process id (digits), or empty when none listens there or it could not be
// asked. awaitAgentEnd waits (a little) until that process and its socket
// are gone.
std::string askAgentToLeave(const std::string& socketDir);
void awaitAgentEnd(const std::string& socketDir, const std::string& pid);

}  // namespace pgp
