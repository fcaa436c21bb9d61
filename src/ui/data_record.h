#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// The record a dialog exchanges with its controls, one field per control that
// holds data, in insertion order: an input line gives its text, radio buttons
// the index of the marked item, check boxes the bit set of the marked boxes.

namespace ui {

using DataField = std::variant<std::string, std::uint16_t>;
using DataRecord = std::vector<DataField>;

// The next field of a record as a text or a number; a record that does not
// fit the controls is a programming error and throws std::invalid_argument.
inline const std::string& takeText(const DataRecord& record, std::size_t& next) {
    if (next >= record.size() || !std::holds_alternative<std::string>(record[next])) {
        throw std::invalid_argument("data record: a text expected");
    }
    return std::get<std::string>(record[next++]);
}

inline std::uint16_t takeNumber(const DataRecord& record, std::size_t& next) {
    if (next >= record.size() || !std::holds_alternative<std::uint16_t>(record[next])) {
        throw std::invalid_argument("data record: a number expected");
    }
    return std::get<std::uint16_t>(record[next++]);
}

}  // namespace ui
