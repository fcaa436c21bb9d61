/*
 * Takes file contents and directory listings from the disk without throwing or reporting errors,
 * so a missing path and an empty one look the same to the caller.
 */
#include "harness/files_on_disk.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace harness {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Inserting nothing sets only the failbit of `text`; str() still returns "".
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return names;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(d);
    // readdir gives names in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace harness
