#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// The one way an operation that can fail says so: a Result holds either the
// value or the message that tells the user why there is none (a whole
// sentence's part such as "notes.txt: No such file or directory"). A failure
// is made from util::Failure, which converts to a Result of any type:
//
//     util::Result<std::string> read(...) {
//         if (...) { return util::Failure{path + ": too large"}; }
//         return contents;
//     }
//
// Reading the value of a failure, or the message of a success, is a
// programming error and throws std::logic_error.

namespace util {

struct Failure {
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : error_(std::move(failure.message)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() & {
        requireValue();
        return *value_;
    }
    const T& value() const& {
        requireValue();
        return *value_;
    }
    T&& value() && {
        requireValue();
        return std::move(*value_);
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const {
        if (ok()) {
            throw std::logic_error("the error of a result that holds a value");
        }
        return error_;
    }

  private:
    void requireValue() const {
        if (!ok()) {
            throw std::logic_error("the value of a failed result: " + error_);
        }
    }

    std::optional<T> value_;
    std::string error_;
};

// An operation that gives nothing but can fail.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failed_(true), error_(std::move(failure.message)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }

    const std::string& error() const {
        if (ok()) {
            throw std::logic_error("the error of a result that succeeded");
        }
        return error_;
    }

  private:
    bool failed_ = false;
    std::string error_;
};

}  // namespace util
