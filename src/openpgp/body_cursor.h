#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads forward through a packet body; every read checks the end first, and
// a failed read leaves the cursor failed for good (reads then give nothing).

namespace openpgp {

class BodyCursor {
  public:
    explicit BodyCursor(std::string_view data) : data_(data) {}

    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    std::size_t left() const { return ok_ ? data_.size() - pos_ : 0; }

    // A big-endian number of `bytes` bytes (at most 8).
    std::uint64_t number(std::size_t bytes) {
        std::uint64_t v = 0;
        for (std::string_view b = take(bytes); char c : b) {
            v = (v << 8) | static_cast<unsigned char>(c);
        }
        return v;
    }
    std::string_view take(std::size_t bytes) {
        if (!ok_ || bytes > data_.size() - pos_) {
            ok_ = false;
            return {};
        }
        std::string_view out = data_.substr(pos_, bytes);
        pos_ += bytes;
        return out;
    }
    // A multiprecision integer: its bit count and its bytes.
    std::string_view mpi(int* bits = nullptr) {
        const auto count = static_cast<std::size_t>(number(2));
        if (bits != nullptr) {
            *bits = static_cast<int>(count);
        }
        return take((count + 7) / 8);
    }
    // A length byte and that many bytes (curve OIDs, KDF parameters).
    std::string_view counted() { return take(static_cast<std::size_t>(number(1))); }

  private:
    std::string_view data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace openpgp
