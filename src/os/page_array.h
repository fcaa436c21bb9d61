#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

// A growing array of plain values (trivially copyable) in pages of its own,
// for arrays of millions of values. It grows by remapping its pages, which
// moves them without copying, so that it never holds an old and a new block
// at once; and it asks for the pages it is about to fill in batches, which
// costs far less than one page fault at a time. Appending reports a refusal
// of memory instead of throwing.

namespace os {

// The page mappings behind PageArray: nullptr on failure.
void* mapPages(std::size_t bytes);
void* remapPages(void* block, std::size_t oldBytes, std::size_t newBytes);
void unmapPages(void* block, std::size_t bytes);
// Makes the pages of [from, to) of a mapped block present and writable.
void populatePages(void* block, std::size_t from, std::size_t to);

template <class T>
class PageArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PageArray() = default;
    ~PageArray() { release(); }
    PageArray(PageArray&& other) noexcept { take(other); }
    PageArray& operator=(PageArray&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    PageArray(const PageArray&) = delete;
    PageArray& operator=(const PageArray&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    // Makes room for `more` values beyond size(), so that appending them
    // cannot fail; false when memory is refused.
    bool makeRoom(std::size_t more) {
        constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max() / sizeof(T) / 2;
        if (more > kMost - size_) {
            return false;
        }
        const std::size_t needed = (size_ + more) * sizeof(T);
        if (needed > bytes_ && !grow(needed)) {
            return false;
        }
        if (needed > populated_) {
            const std::size_t to = std::min(bytes_, std::max(needed, populated_ + kBatch));
            populatePages(data_, populated_, to);
            populated_ = to;
        }
        return true;
    }

    // Maps room for `count` values at once (nothing is made present), so
    // that growing to that size moves nothing; false when refused.
    bool reserve(std::size_t count) {
        constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max() / sizeof(T) / 2;
        return count > kMost || count * sizeof(T) <= bytes_ || grow(count * sizeof(T), true);
    }

    // Appends `count` values; false, changing nothing, when memory is refused.
    bool append(const T* values, std::size_t count) {
        if (!makeRoom(count)) {
            return false;
        }
        if (count > 0) {
            std::memcpy(data_ + size_, values, count * sizeof(T));
        }
        size_ += count;
        return true;
    }
    bool push(const T& value) { return append(&value, 1); }

  private:
    static constexpr std::size_t kFirst = std::size_t{16} * 1024;
    static constexpr std::size_t kBatch = std::size_t{256} * 1024;

    bool grow(std::size_t needed, bool exactly = false) {
        const std::size_t bytes =
            exactly ? needed : std::max({needed, kFirst, bytes_ + bytes_ / 2});
        void* block = data_ == nullptr ? mapPages(bytes) : remapPages(data_, bytes_, bytes);
        if (block == nullptr) {
            return false;
        }
        data_ = static_cast<T*>(block);
        bytes_ = bytes;
        return true;
    }
    void release() {
        if (data_ != nullptr) {
            unmapPages(data_, bytes_);
        }
    }
    void take(PageArray& other) {
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        bytes_ = std::exchange(other.bytes_, 0);
        populated_ = std::exchange(other.populated_, 0);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;      // mapped
    std::size_t populated_ = 0;  // asked for already
};

}  // namespace os
