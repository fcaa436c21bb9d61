#pragma once

#include <string>
#include <string_view>

// Path names as the standard dialogs report them: "/" separates, there are
// no drives, and names are taken byte for byte (the file system is
// case-sensitive and may hold any byte but "/" and NUL in a name).

namespace ui {

// The text without the blanks at its start and end.
std::string_view trimBlanks(std::string_view text);

// `path` (which begins with "/") with "." and ".." resolved by the text
// alone, repeated and trailing "/" removed; ".." at the root stays at the
// root. The root itself is "/".
std::string normalisePath(std::string_view path);

// `name` made absolute against the directory `base` (unless it begins with
// "/") and normalised.
std::string absolutePath(std::string_view name, std::string_view base);

// The directory and a name in it, with one "/" between them.
std::string joinPath(std::string_view directory, std::string_view name);

}  // namespace ui
