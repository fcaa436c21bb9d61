#include "os/current_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace os {

std::string currentDirectory(int* error) {
    std::vector<char> buffer(512);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            return std::string(buffer.data());
        }
        if (errno != ERANGE) {
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (error != nullptr) {
        *error = errno;
    }
    return {};
}

int changeDirectory(const std::string& path) {
    // chdir() would take the text only up to a NUL byte: that names another
    // directory, so such a path names none.
    if (path.find('\0') != std::string::npos) {
        return ENOENT;
    }
    return chdir(path.c_str()) == 0 ? 0 : errno;
}

int makeDirectory(const std::string& path, unsigned mode) {
    if (path.find('\0') != std::string::npos) {
        return ENOENT;
    }
    return mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

}  // namespace os
