#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Running gpg through its machine interfaces: status lines on one descriptor,
// the answers to its questions (GET_BOOL, GET_LINE, GET_HIDDEN) on another,
// colon listings and data on standard output. gpg's texts for people (its
// standard error) are never read for meaning.

namespace pgp {

// The answer to one of gpg's questions, or nothing when we have none: gpg is
// then stopped and the run fails.
using GpgAnswer = std::function<std::optional<std::string>(
    const std::string& kind, const std::string& keyword, const std::vector<std::string>& status)>;

// Takes gpg's standard output a piece at a time, with the status lines seen
// so far (gpg reports before it writes); false stops gpg and fails the run.
using GpgSink = std::function<bool(std::string_view data, const std::vector<std::string>& status)>;

struct GpgJob {
    std::vector<std::string> args;
    int inputFd = -1;                    // gpg's standard input; -1: none, unless `input` is set
    const std::string* input = nullptr;  // fed through a pipe
    int outputFd = -1;  // gpg's standard output; -1: to `sink`, or captured into `output`
    GpgSink sink;
    GpgAnswer answer;
};

struct GpgOutcome {
    int exitCode = -1;
    std::vector<std::string> status;  // each without its "[GNUPG:] " lead
    std::string output;
    std::string unexpected;  // the question that had no answer
    bool started = false;
    bool sinkFailed = false;  // the sink refused the output (a full disk, say)

    bool ok() const { return started && exitCode == 0 && unexpected.empty() && !sinkFailed; }
    bool has(std::string_view keyword) const;
    // The fields of the first status line with this keyword (keyword included).
    std::optional<std::vector<std::string>> find(std::string_view keyword) const;
    std::vector<std::vector<std::string>> findAll(std::string_view keyword) const;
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
