#pragma once

#include <string>
#include <string_view>
#include <vector>

// PGP is never run through a shell: its argument string is split into words
// as the DOS and Windows C run time splits a command tail, and file names are
// quoted by the inverse rule so that each reaches PGP as one word. Command
// lines of the user's viewer and editor do go through the shell; the file
// name appended to them is quoted for it.

namespace tambrilo {

// Blanks and tabs separate words; a stretch in double quotes keeps its
// blanks and the quotes are dropped; 2n backslashes before a double quote
// give n backslashes and the quote opens or closes a stretch, 2n+1 give n
// backslashes and a literal quote; any other backslash is literal.
std::vector<std::string> splitArguments(std::string_view arguments);

// `name` as one word of an argument string: unchanged unless it holds a
// blank, a tab or a double quote, else in double quotes with the backslashes
// and quotes inside escaped so that splitArguments gives `name` back.
std::string quoteFileName(std::string_view name);

// `name` as one word for the shell: unchanged when it is not empty and holds
// only letters, digits and /._-+,:@% ; else in single quotes, a quote inside
// written as '\''.
std::string shellQuote(std::string_view name);

}  // namespace tambrilo
