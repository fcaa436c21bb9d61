#pragma once

#include <string>
#include <string_view>
#include <vector>

// Small text helpers of our own pgp: case, suffixes, the escapes that GnuPG
// uses in its machine output, and user-id patterns as PGP 2 matched them.

namespace pgp {

std::string lower(std::string_view s);
bool endsWith(std::string_view s, std::string_view suffix);
bool startsWith(std::string_view s, std::string_view prefix);
std::vector<std::string> splitFields(std::string_view line, char separator);
std::string joinWords(const std::vector<std::string>& words, size_t first, size_t last);

// "%XX" escapes of status lines, "\xXX" escapes of colon listings.
std::string percentUnescape(std::string_view s);
std::string colonUnescape(std::string_view s);

// A user id pattern: a case-insensitive substring in which `*` stands for any
// run of characters and `?` for any one.
bool userIdMatches(std::string_view pattern, std::string_view userId);

// Text made safe for the terminal as util::visibleText makes it, line by
// line: the line breaks stay breaks. For questions, whose own text runs over
// several lines around the names they show.
std::string visibleLines(std::string_view s);
// Whether `s` holds a control character: C0, DEL, a C1 character, a
// bidirectional control, or a byte 0x80 to 0x9F that is not part of a UTF-8
// sequence.
bool hasControlCharacter(std::string_view s);

}  // namespace pgp
