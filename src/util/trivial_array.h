#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

// A growing array of plain values (trivially copyable) in one block from
// malloc. It grows with realloc, which lets the system move the pages of a
// large block rather than copy them, so that an array of millions of values
// never holds its old and its new block at once. Appending reports a refusal
// of memory instead of throwing.

namespace util {

template <class T>
class TrivialArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    TrivialArray() = default;
    ~TrivialArray() { std::free(data_); }
    TrivialArray(TrivialArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    TrivialArray& operator=(TrivialArray&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    TrivialArray(const TrivialArray&) = delete;
    TrivialArray& operator=(const TrivialArray&) = delete;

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
        if (more <= capacity_ - size_) {
            return true;
        }
        constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max() / sizeof(T);
        constexpr std::size_t kFirst = 256;
        if (more > kMost - size_) {
            return false;
        }
        const std::size_t grown = capacity_ < kFirst ? kFirst : capacity_ + capacity_ / 2;
        const std::size_t wanted = std::min(std::max(grown, size_ + more), kMost);
        void* block = std::realloc(data_, wanted * sizeof(T));
        if (block == nullptr) {
            return false;
        }
        data_ = static_cast<T*>(block);
        capacity_ = wanted;
        return true;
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
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace util
