#include "pgp/commands/plain_sink.h"

namespace pgp {

bool PlainSink::take(std::string_view data) {
    if (where_ == Where::Undecided && !decide(data.size())) {
        return false;
    }
    if (where_ == Where::File) {
        return file_->write(data);
    }
    if (where_ == Where::Spooled) {
        return spool(data);
    }
    if (where_ == Where::Undecided) {
        held_.append(data);
    }
    return true;
}

bool PlainSink::decide(size_t more) {
    constexpr size_t kUnnamedLimit = 1 << 20;
    const auto& literal = decrypt_.result().literal;
    if (!literal && held_.size() + more < kUnnamedLimit) {
        return true;
    }
    where_ = literal && literal->eyesOnly() ? Where::Spooled : otherwise_;
    std::string first;
    first.swap(held_);
    return first.empty() || take(first);
}

bool PlainSink::spool(std::string_view data) {
    const auto& literal = decrypt_.result().literal;
    bool shown = shownOnly_ || (literal && literal->eyesOnly());
    if (shown && spooled_ + data.size() > kShownLimit) {
        tooLarge_ = true;
        return false;
    }
    spooled_ += data.size();
    return spool_->write(data);
}

}  // namespace pgp
