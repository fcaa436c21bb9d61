#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The record a dialog exchanges with its controls, one field per control that
// holds data, in insertion order: an input line gives its text, radio buttons
// the index of the marked item, check boxes the bit set of the marked boxes.

namespace ui {

using DataField = std::variant<std::string, std::uint16_t>;
using DataRecord = std::vector<DataField>;

}  // namespace ui
