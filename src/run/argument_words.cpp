/*
 * Splits an argument string into words and quotes file names, for that splitter or for a shell.
 * splitArguments walks the string once, holding the word so far and whether a double quote is
 * open. quoteFileName writes backslash counts that this walk halves again, so the two must change
 * together; shellQuote stands apart and follows the shell's single-quote rule.
 */
#include "run/argument_words.h"

namespace tambrilo {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isShellPlain(char c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    return letter || digit || std::string_view("/._-+,:@%").find(c) != std::string_view::npos;
}

}  // namespace

std::vector<std::string> splitArguments(std::string_view arguments) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from the text of the word, so that a bare pair of double quotes gives an empty
    // word instead of none.
    bool inWord = false;
    bool quoted = false;
    std::size_t at = 0;
    while (at < arguments.size()) {
        const char c = arguments[at];
        if (isBlank(c) && !quoted) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
            ++at;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            const std::size_t end = arguments.find_first_not_of('\\', at);
            // The whole run is counted first, since its meaning depends on what follows: three
            // backslashes and a quote give one backslash and a literal quote, two and a quote give
            // one backslash and open or close a stretch.
            const std::size_t count = (end == std::string_view::npos ? arguments.size() : end) - at;
            at += count;
            if (at < arguments.size() && arguments[at] == '"') {
                word.append(count / 2, '\\');
                if (count % 2 == 1) {
                    word += '"';
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                word.append(count, '\\');
            }
        } else if (c == '"') {
            quoted = !quoted;
            ++at;
        } else {
            word += c;
            ++at;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

std::string quoteFileName(std::string_view name) {
    if (name.find_first_of(" \t\"") == std::string_view::npos) {
        return std::string(name);
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : name) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(2 * backslashes + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        out += c;
        backslashes = 0;
    }
    // The closing quote comes next, so a run at the end is doubled; left single, its last
    // backslash would escape that quote.
    out.append(2 * backslashes, '\\');
    out += '"';
    return out;
}

std::string shellQuote(std::string_view name) {
    bool plain = !name.empty();
    for (const char c : name) {
        plain = plain && isShellPlain(c);
    }
    if (plain) {
        return std::string(name);
    }
    std::string out = "'";
    for (const char c : name) {
        if (c == '\'') {
            // Closes the stretch, adds an escaped quote and opens a new stretch: it's becomes
            // 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

}  // namespace tambrilo
