/*
 * Parses the log of the PGP test double into one PgpDoubleRun per record. readPgpDoubleLog() loads
 * the whole file and calls readRun() until the text is used up; readRun() takes the fields in
 * their fixed order through a RecordReader, which holds the position they share. A mismatch throws
 * instead of being skipped, so a damaged record gives no partial result.
 */
#include "harness/pgp_double_log.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harness {
namespace {

// A cursor over the text: `at_` moves only past what has been matched and never beyond the end,
// which the compare() calls rely on.
class RecordReader {
  public:
    explicit RecordReader(std::string text) : text_(std::move(text)) {}

    bool atEnd() const { return at_ >= text_.size(); }

    // The key of the next line, or "" at the end of the text.
    std::string peekKey() const {
        const std::size_t end = text_.find_first_of(" \n", at_);
        // Also "" when neither a blank nor a newline is left. The position stays where it is.
        return end == std::string::npos ? std::string() : text_.substr(at_, end - at_);
    }

    void expectLine(const std::string& line) {
        if (text_.compare(at_, line.size() + 1, line + '\n') != 0) {
            fail("expected \"" + line + "\"");
        }
        at_ += line.size() + 1;
    }

    // Reads "KEY LENGTH:BYTES\n" or "KEY -\n".
    std::optional<std::string> field(const std::string& key) {
        expectKey(key);
        // "-" means no value at all, unlike "0:", which is an empty one.
        if (text_.compare(at_, 2, "-\n") == 0) {
            at_ += 2;
            return std::nullopt;
        }
        const std::size_t colon = text_.find(':', at_);
        if (colon == std::string::npos || colon == at_) {
            fail("no length for " + key);
        }
        std::size_t length = 0;
        // The digit check also catches a colon that was found in some later line.
        for (std::size_t i = at_; i < colon; ++i) {
            if (text_[i] < '0' || text_[i] > '9') {
                fail("bad length for " + key);
            }
            length = length * 10 + static_cast<std::size_t>(text_[i] - '0');
        }
        const std::size_t start = colon + 1;
        // The length decides where a value ends, so it may hold newlines and colons: for "arg
        // 3:a\nb\n" three bytes are taken and the newline after them is checked.
        if (start + length >= text_.size() || text_[start + length] != '\n') {
            fail("bad value for " + key);
        }
        at_ = start + length + 1;
        return text_.substr(start, length);
    }

    std::string requiredField(const std::string& key) {
        std::optional<std::string> value = field(key);
        if (!value) {
            fail(key + " is missing");
        }
        return *value;
    }

  private:
    void expectKey(const std::string& key) {
        // The blank is part of the match, so "arg" does not accept "argv0".
        if (text_.compare(at_, key.size() + 1, key + ' ') != 0) {
            fail("expected " + key);
        }
        at_ += key.size() + 1;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("pgp_double log at byte " + std::to_string(at_) + ": " + what);
    }

    std::string text_;
    std::size_t at_ = 0;
};

PgpDoubleRun readRun(RecordReader& reader) {
    PgpDoubleRun run;
    reader.expectLine("pgp_double");
    run.argv0 = reader.requiredField("argv0");
    while (reader.peekKey() == "arg") {
        run.args.push_back(reader.requiredField("arg"));
    }
    run.cwd = reader.field("cwd");
    run.pgpPath = reader.field("PGPPATH");
    run.home = reader.field("HOME");
    run.tty = reader.requiredField("tty");
    run.ignoredSignals = reader.requiredField("ignored");
    run.blockedSignals = reader.requiredField("blocked");
    // Without this line `input` stays empty, just as when its value is "-".
    if (reader.peekKey() == "input") {
        run.input = reader.field("input");
    }
    reader.expectLine("end");
    return run;
}

}  // namespace

std::vector<PgpDoubleRun> readPgpDoubleLog(const std::string& path) {
    // Binary, because the lengths count bytes.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    RecordReader reader(text.str());
    std::vector<PgpDoubleRun> runs;
    while (!reader.atEnd()) {
        runs.push_back(readRun(reader));
    }
    return runs;
}

std::string pgpDoublePath() {
    return std::string(TAMBRILO_BIN_DIR) + "/pgp_double";
}

}  // namespace harness
