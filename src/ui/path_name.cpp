/*
 * Works on path names purely as text and asks nothing of the file system, so a symbolic link
 * before ".." is not followed. absolutePath() ties the rest together: a relative name first goes
 * through joinPath(), and either kind ends in normalisePath().
 */
#include "ui/path_name.h"

#include <vector>

namespace ui {

std::string_view trimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string normalisePath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(at, end - at);
        // ".." takes back the part before it and is ignored when none is left: "/a/./../../b//"
        // comes out as "/b".
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        // After the last part this is size() + 1, which still ends the loop.
        at = end + 1;
    }
    std::string result;
    for (const std::string_view part : parts) {
        result += '/';
        result += part;
    }
    return result.empty() ? std::string("/") : result;
}

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string result(directory);
    // An empty directory gets the "/" too, which puts the name at the root.
    if (result.empty() || result.back() != '/') {
        result += '/';
    }
    result += name;
    return result;
}

std::string absolutePath(std::string_view name, std::string_view base) {
    if (!name.empty() && name.front() == '/') {
        return normalisePath(name);
    }
    return normalisePath(joinPath(base, name));
}

}  // namespace ui
