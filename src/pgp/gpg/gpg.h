#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pgp/base/secret.h"
#include "pgp/gpg/gpg_results.h"
#include "pgp/gpg/gpg_status.h"

// Running gpg through its machine interfaces: status lines on one descriptor,
// the answers to its questions (GET_BOOL, GET_LINE, GET_HIDDEN) on another,
// colon listings and data on standard output. Each status line is parsed once,
// as it arrives, and handed to the job's handlers. gpg's texts for people (its
// standard error) are never read for meaning.

namespace pgp {

// The answer to one of gpg's questions, or nothing when we have none: gpg is
// then stopped and the run fails. Answers are held as secrets, since a pass
// phrase is one of them.
using GpgAnswer =
    std::function<std::optional<SecretString>(const StatusLine& question, const RunStatus& sofar)>;

// Takes gpg's standard output a piece at a time (the status lines before it
// have reached the handlers already); false stops gpg and fails the run.
using GpgSink = std::function<bool(std::string_view data)>;

struct GpgJob {
    std::vector<std::string> args;
    int inputFd = -1;                    // gpg's standard input; -1: none, unless `input` is set
    const std::string* input = nullptr;  // fed through a pipe
    int outputFd = -1;  // gpg's standard output; -1: to `sink`, or captured into `output`
    GpgSink sink;
    GpgAnswer answer;
    std::vector<StatusHandler*> handlers;  // given every status line, in order
};

struct GpgOutcome {
    int exitCode = -1;
    std::string output;
    std::string unexpected;  // the question that had no answer
    bool started = false;
    bool sinkFailed = false;  // the sink refused the output (a full disk, say)
    RunStatus status;

    bool ok() const { return started && exitCode == 0 && unexpected.empty() && !sinkFailed; }
};

class Gpg {
  public:
    Gpg(std::string home, std::vector<std::string> commonArgs);
    GpgOutcome run(const GpgJob& job) const;
    const std::string& home() const { return home_; }

  private:
    std::string home_;
    std::vector<std::string> common_;
};

}  // namespace pgp
