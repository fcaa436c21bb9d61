#pragma once

#include <string>
#include <string_view>
#include <vector>

// Texts entered in input lines, kept in memory for the run and keyed by a
// history id: newest first, a repeated text moves to the top instead of
// standing twice, empty texts are not kept.

namespace ui {

void addHistory(int id, std::string_view text);
const std::vector<std::string>& historyEntries(int id);
void clearHistory();

}  // namespace ui
