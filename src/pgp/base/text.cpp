#include "pgp/base/text.h"

#include "util/utf8.h"
#include "util/visible_text.h"

namespace pgp {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::vector<std::string> splitFields(std::string_view line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t end = line.find(separator, start);
        if (end == std::string_view::npos) {
            fields.emplace_back(line.substr(start));
            return fields;
        }
        fields.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
}

std::string joinWords(const std::vector<std::string>& words, size_t first, size_t last) {
    std::string out;
    for (size_t i = first; i < last && i < words.size(); ++i) {
        if (!out.empty()) {
            out += ' ';
        }
        out += words[i];
    }
    return out;
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

static std::string unescape(std::string_view s, std::string_view lead) {
    std::string out;
    size_t width = lead.size() + 2;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.substr(i, lead.size()) == lead && i + width <= s.size()) {
            int high = hexValue(s[i + lead.size()]);
            int low = hexValue(s[i + lead.size() + 1]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += width - 1;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::string percentUnescape(std::string_view s) {
    return unescape(s, "%");
}
std::string colonUnescape(std::string_view s) {
    return unescape(s, "\\x");
}

// Greedy matching with one remembered star: a mismatch goes back to the last
// `*` and lets it take one more character. A later star never needs an
// earlier one to take more, so no other choice is tried again, and the work is
// at most the pattern's length times the user id's. The pattern may match
// anywhere: it starts as if after a star, and succeeds once used up.
bool userIdMatches(std::string_view pattern, std::string_view userId) {
    const std::string p = lower(pattern);
    const std::string s = lower(userId);
    size_t i = 0, j = 0;
    size_t afterStar = 0, starTook = 0;  // where the last star's match began
    while (j < p.size()) {
        if (p[j] == '*') {
            afterStar = ++j;
            starTook = i;
        } else if (i < s.size() && (p[j] == '?' || p[j] == s[i])) {
            ++i, ++j;
        } else if (starTook < s.size()) {
            j = afterStar;
            i = ++starTook;
        } else {
            return false;
        }
    }
    return true;
}

bool hasControlCharacter(std::string_view s) {
    for (size_t at = 0; at < s.size();) {
        const auto d = util::utf8::decode(s, at);
        const auto byte = static_cast<unsigned char>(s[at]);
        // A lone byte 0x80 to 0x9F is a C1 control to a terminal that reads
        // eight-bit characters.
        if (d.valid ? util::utf8::visibleControl(d.ch) != d.ch : (byte >= 0x80 && byte <= 0x9f)) {
            return true;
        }
        at += d.length;
    }
    return false;
}

std::string visibleLines(std::string_view s) {
    std::string shown;
    for (size_t start = 0;;) {
        const size_t end = s.find('\n', start);
        shown +=
            util::visibleText(s.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return shown;
        }
        shown += '\n';
        start = end + 1;
    }
}

}  // namespace pgp
