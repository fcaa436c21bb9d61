#include "pgp/gpg/gpg_status.h"

#include <charconv>

#include "pgp/base/text.h"

namespace pgp {

namespace {

constexpr std::string_view kStatusLead = "[GNUPG:] ";

}  // namespace

const std::string& StatusLine::arg(size_t index) const {
    static const std::string kNone;
    return index < args.size() ? args[index] : kNone;
}

std::string StatusLine::text(size_t first) const {
    return percentUnescape(joinWords(args, first, args.size()));
}

long StatusLine::number(size_t index, long fallback) const {
    const std::string& s = arg(index);
    long value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size() ? value : fallback;
}

std::optional<StatusLine> parseStatusLine(std::string_view line) {
    if (!startsWith(line, kStatusLead)) {
        return std::nullopt;
    }
    line.remove_prefix(kStatusLead.size());
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    auto fields = splitFields(line, ' ');
    if (fields.front().empty()) {
        return std::nullopt;
    }
    StatusLine parsed;
    parsed.keyword = std::move(fields.front());
    parsed.args.assign(std::make_move_iterator(fields.begin() + 1),
                       std::make_move_iterator(fields.end()));
    return parsed;
}

int errorCode(std::string_view field) {
    unsigned long value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end == field.data()) {
        return -1;
    }
    return static_cast<int>(value & 0xffff);
}

}  // namespace pgp
