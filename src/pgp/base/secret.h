#pragma once

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

// Pass phrases in memory of their own: whole pages mapped for each buffer,
// locked where the system allows (so they are never swapped out), left out
// of core dumps, and overwritten with zeros before they are given back.

namespace pgp {

template <class T>
struct SecretAllocator {
    using value_type = T;

    SecretAllocator() noexcept = default;
    template <class U>
    SecretAllocator(const SecretAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = rounded(n * sizeof(T));
        void* p =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            throw std::bad_alloc();
        }
        (void)::mlock(p, bytes);  // refused beyond RLIMIT_MEMLOCK: still wiped
        (void)::madvise(p, bytes, MADV_DONTDUMP);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = rounded(n * sizeof(T));
        ::explicit_bzero(p, bytes);
        ::munmap(p, bytes);  // also unlocks
    }

    template <class U>
    bool operator==(const SecretAllocator<U>&) const noexcept {
        return true;
    }

  private:
    static std::size_t rounded(std::size_t bytes) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        return (bytes + page - 1) / page * page;
    }
};

// A string whose characters always live in secret memory: its capacity is
// kept above what the string would store inside itself, so that no copy of a
// short pass phrase is left in an object on the stack.
class SecretString {
  public:
    using Storage = std::basic_string<char, std::char_traits<char>, SecretAllocator<char>>;
    static constexpr std::size_t kMinCapacity = 256;

    SecretString() { text_.reserve(kMinCapacity); }
    explicit SecretString(std::string_view s) : SecretString() { text_.append(s); }
    SecretString(const SecretString& other) : SecretString() { text_.append(other.text_); }
    SecretString& operator=(const SecretString& other) {
        if (this != &other) {
            text_.clear();
            text_.append(other.text_);
        }
        return *this;
    }
    // A move swaps buffers: the other one is left empty, with a secret
    // buffer still, so that what it takes later stays secret too.
    SecretString(SecretString&& other) : SecretString() { text_.swap(other.text_); }
    SecretString& operator=(SecretString&& other) noexcept {
        text_.swap(other.text_);
        other.text_.clear();
        return *this;
    }
    ~SecretString() { clear(); }

    std::string_view view() const { return text_; }
    const char* data() const { return text_.data(); }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    void push_back(char c) { text_.push_back(c); }
    void append(std::string_view s) { text_.append(s); }
    void pop_back() { text_.pop_back(); }
    char back() const { return text_.back(); }
    // Zeros the characters, keeping the buffer.
    void clear() {
        ::explicit_bzero(text_.data(), text_.size());
        text_.clear();
    }

    bool operator==(const SecretString& other) const { return text_ == other.text_; }

  private:
    Storage text_;
};

}  // namespace pgp
