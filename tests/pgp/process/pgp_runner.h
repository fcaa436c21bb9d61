#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Runs the built pgp on a pseudo-terminal (answers typed on it, pass phrases
// through PGPPASSFD) and gpg itself for cross-checks, in throwaway
// directories with HOME pointing at a temporary directory.

namespace pgptest {

struct Outcome {
    int exitCode = -1;
    std::string output;  // everything shown on the terminal
};

// A temporary directory /tmp/PREFIX<this process's id>-XXXXXX.
std::string makeTempDir(const std::string& prefix);
// The same on a file system on disk (/tmp, else /var/tmp); empty when there
// is none.
std::string makeDiskTempDir(const std::string& prefix);
void removeTree(const std::string& path);
void copyTree(const std::string& from, const std::string& to);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);
bool exists(const std::string& path);
// Every file under `dir` with its contents, one entry a line: a picture of
// the directory to compare before and after a command.
std::string snapshot(const std::string& dir);

struct PgpOptions {
    std::vector<std::string> passphrases;  // lines on PGPPASSFD (none when empty)
    uid_t uid = 0;                         // run as this user when not 0 (root's tests)
    std::vector<std::string> env;          // more NAME=value settings
    std::string standardOutput;            // a file for standard output (the terminal when empty)
    std::vector<std::string> runUnder;     // a program that runs pgp (strace ...), found on PATH
};

// pgp ARGS in `cwd` on a pseudo-terminal of its own, driven step by step;
// PGPPATH is `cwd` unless `options.env` sets it.
class LivePgp {
  public:
    LivePgp(const std::string& cwd, const std::vector<std::string>& args,
            const PgpOptions& options = {});
    ~LivePgp();
    LivePgp(const LivePgp&) = delete;
    LivePgp& operator=(const LivePgp&) = delete;

    // Reads the terminal until `text` has been shown (`times` times in all:
    // true) or it ends.
    bool waitFor(const std::string& text, int times = 1);
    void type(const std::string& text);
    // The terminal's echo, as the program left it.
    bool echoOn() const;
    // Reads to the end and waits for the program.
    Outcome finish();
    const std::string& shown() const { return output_; }
    void signal(int sig) const;
    pid_t pid() const { return pid_; }

  private:
    bool readSome(int timeoutMs);

    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
    int exitCode_ = -1;
};

// pgp ARGS in `cwd`, with `answers` typed on the terminal and each line of
// `passphrases` readable on PGPPASSFD (no PGPPASSFD when empty).
Outcome runPgp(const std::string& cwd, const std::vector<std::string>& args,
               const std::string& answers = "", const std::vector<std::string>& passphrases = {});
Outcome runPgp(const std::string& cwd, const std::vector<std::string>& args,
               const std::string& answers, const PgpOptions& options);

// pgp ARGS as a filter: `input` on standard input, standard output returned
// apart from what is shown on the terminal.
struct FilterOutcome {
    int exitCode = -1;
    std::string output;    // standard output
    std::string terminal;  // standard error
};
FilterOutcome runPgpFilter(const std::string& cwd, const std::vector<std::string>& args,
                           const std::string& input, const std::vector<std::string>& passphrases);

// pgp ARGS with standard input and output on the files given and no
// terminal, with the most memory it or one of its gpg children held resident
// (the peak, in KiB); the memory of the test that runs it is not counted.
struct MeasuredOutcome {
    int exitCode = -1;
    std::string terminal;  // standard error
    long peakKib = 0;
};
MeasuredOutcome runPgpMeasured(const std::string& cwd, const std::vector<std::string>& args,
                               const std::string& input, const std::string& output,
                               const std::vector<std::string>& passphrases);

// gpg with its own home (`gpgHome`), the given arguments, standard input
// `input`; the pass phrase, when given, through --passphrase-fd.
Outcome runGpg(const std::string& gpgHome, const std::vector<std::string>& args,
               const std::string& input = "", const std::string& passphrase = "");
// gpg reading the key directory's keyrings and trust database.
std::vector<std::string> keyDirArgs(const std::string& keyDir);
void stopAgent(const std::string& gpgHome);
// The command lines of running (not defunct) gpg-agents whose home is under `dir`.
std::vector<std::string> agentsUnder(const std::string& dir);
// The agents that pgp may have left: in the login half every agent of the
// tests' user but those of the tests' own GnuPG homes, else those whose home
// is under TMPDIR or XDG_RUNTIME_DIR.
std::vector<std::string> liveAgents();
// XDG_RUNTIME_DIR is a file system in memory: pgp may keep copies of secret
// keys there.
bool runtimeInMemory();
// Where pgp keeps its homes between commands in this run.
std::string keptHomesRoot();
// The kept home whose state names `keyDir`; empty when there is none.
std::string keptHomeOf(const std::string& keyDir);
// Removes a directory that pgp made its homes in (TMPDIR or a runtime
// directory), ending their agents and removing the socket directories that
// GnuPG made for them.
void removePgpPlace(const std::string& place);
// The homes of single commands (pgp-PID-XXXXXX) in `dir`.
std::vector<std::string> commandHomesIn(const std::string& dir);
// Copies of secret keys under `dir`: GnuPG's key files (private-keys-v1.d)
// and revocation certificates (openpgp-revocs.d).
std::vector<std::string> secretCopiesUnder(const std::string& dir);

// The user that root's tests run pgp as, so that file modes count (0 when
// the tests do not run as root).
uid_t unprivilegedUser();
// Hands `path` and everything under it to `uid` (nothing for 0).
void giveTo(const std::string& path, uid_t uid);

}  // namespace pgptest
