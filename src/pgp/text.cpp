/*
 * String helpers for the pgp code: splitting and joining, decoding of hexadecimal escapes, and the
 * wildcard search in user ids. UserIdMatches lowers both strings and tries WildMatchHere at
 * successive start positions, so a pattern is found anywhere in the user id. Letter case is folded
 * for A to Z only, which leaves the bytes of other characters alone.
 */
#include "pgp/text.h"

#include <cctype>

#include "os/plain_console.h"

namespace pgp {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::vector<std::string> SplitFields(std::string_view line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        // Empty fields are kept: "a::b" split at ':' gives "a", "" and "b", and an empty line
        // gives one empty field.
        size_t end = line.find(separator, start);
        if (end == std::string_view::npos) {
            fields.emplace_back(line.substr(start));
            return fields;
        }
        fields.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
}

std::string JoinWords(const std::vector<std::string>& words, size_t first, size_t last) {
    std::string out;
    for (size_t i = first; i < last && i < words.size(); ++i) {
        if (!out.empty()) {
            out += ' ';
        }
        out += words[i];
    }
    return out;
}

static int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static std::string Unescape(std::string_view s, std::string_view lead) {
    std::string out;
    size_t width = lead.size() + 2;
    for (size_t i = 0; i < s.size(); ++i) {
        // With lead "%" the width is 3: "%41" gives 4 * 16 + 1 = 65, an 'A'. An escape cut short
        // or with a wrong digit is copied as it stands. Decoded bytes are not read again, so
        // "%2541" gives "%41".
        if (s.substr(i, lead.size()) == lead && i + width <= s.size()) {
            int high = HexValue(s[i + lead.size()]);
            int low = HexValue(s[i + lead.size() + 1]);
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

std::string PercentUnescape(std::string_view s) {
    return Unescape(s, "%");
}
std::string ColonUnescape(std::string_view s) {
    return Unescape(s, "\\x");
}

static bool WildMatchHere(std::string_view p, std::string_view s) {
    if (p.empty()) {
        return true;  // a substring: the rest of the user id may follow
    }
    if (p[0] == '*') {
        // The star tries to take 0, 1, 2 and more characters, up to all that are left, so "a*c"
        // fits "ac" as well as "abbc".
        for (size_t i = 0; i <= s.size(); ++i) {
            if (WildMatchHere(p.substr(1), s.substr(i))) {
                return true;
            }
        }
        return false;
    }
    if (s.empty()) {
        return false;
    }
    if (p[0] != '?' && p[0] != s[0]) {
        return false;
    }
    return WildMatchHere(p.substr(1), s.substr(1));
}

bool UserIdMatches(std::string_view pattern, std::string_view userId) {
    std::string p = Lower(pattern);
    std::string s = Lower(userId);
    // An empty pattern fits at start 0 and so matches every user id, even an empty one, for which
    // this loop still runs once.
    for (size_t start = 0; start <= s.size(); ++start) {
        if (WildMatchHere(p, std::string_view(s).substr(start))) {
            return true;
        }
    }
    return false;
}

std::string Visible(std::string_view s) {
    return os::VisibleText(s);
}

}  // namespace pgp
