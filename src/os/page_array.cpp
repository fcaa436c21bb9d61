#include "os/page_array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace os {

namespace {

std::size_t pageSize() {
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t roundUp(std::size_t bytes) {
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* mapPages(std::size_t bytes) {
    void* block =
        mmap(nullptr, roundUp(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void* remapPages(void* block, std::size_t oldBytes, std::size_t newBytes) {
    void* moved = mremap(block, roundUp(oldBytes), roundUp(newBytes), MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
}

void unmapPages(void* block, std::size_t bytes) {
    munmap(block, roundUp(bytes));
}

void populatePages(void* block, std::size_t from, std::size_t to) {
    // Whole pages only; a page the range begins inside is present already.
    const std::size_t first = roundUp(from);
    const std::size_t last = roundUp(to);
    if (last > first) {
        // A refusal costs nothing but the batch: the pages then come one by
        // one as they are written.
        (void)madvise(static_cast<char*>(block) + first, last - first, MADV_POPULATE_WRITE);
    }
}

}  // namespace os
