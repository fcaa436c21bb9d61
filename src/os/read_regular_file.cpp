/*
 * Reads a whole file into memory under a limit, judging it by the status of the opened descriptor
 * rather than of the path. The size from fstat() refuses a large file early and makes room for the
 * data, while the read loop counts the bytes that really arrive. Refusals are built by one helper,
 * so they carry a reason and no partial data.
 */
#include "os/read_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "os/unique_fd.h"

namespace os {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

FileContents refused(ReadProblem problem, int error = 0) {
    FileContents out;
    out.problem = problem;
    out.error = error;
    return out;
}

}  // namespace

FileContents readRegularFile(const std::string& path, std::size_t limit) {
    // A NUL would cut the path at c_str() and open another file, so it counts as no such file.
    if (path.find('\0') != std::string::npos) {
        return refused(ReadProblem::System, ENOENT);
    }
    const UniqueFd fd = openFile(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd) {
        return refused(ReadProblem::System, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return refused(ReadProblem::System, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return refused(ReadProblem::NotRegular);
    }
    if (static_cast<std::size_t>(info.st_size) > limit) {
        return refused(ReadProblem::TooLarge);
    }
    FileContents out;
    out.data.reserve(static_cast<std::size_t>(info.st_size));
    std::array<char, kReadChunk> chunk{};
    while (true) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return refused(ReadProblem::System, errno);
        }
        if (n == 0) {
            return out;
        }
        // The subtraction cannot wrap, since data never grows past limit: with a limit of 10 and 8
        // bytes held, a read of 3 is refused before it is appended.
        if (static_cast<std::size_t>(n) > limit - out.data.size()) {
            return refused(ReadProblem::TooLarge);
        }
        out.data.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

}  // namespace os
