/*
 * Keeps one list per id in a map that lives as long as the program, and lets addHistory() do all
 * the ordering and trimming so that readers take a list as it stands.
 */
#include "ui/history_store.h"

#include <algorithm>
#include <map>

namespace ui {

namespace {

// Enough for every list a dialog shows; the oldest entries drop out.
constexpr std::size_t kMaxEntries = 50;

std::map<int, std::vector<std::string>>& store() {
    static std::map<int, std::vector<std::string>> lists;
    return lists;
}

}  // namespace

void addHistory(int id, std::string_view text) {
    if (text.empty()) {
        return;
    }
    std::vector<std::string>& list = store()[id];
    const auto it = std::find(list.begin(), list.end(), text);
    if (it != list.end()) {
        list.erase(it);
    }
    list.insert(list.begin(), std::string(text));
    if (list.size() > kMaxEntries) {
        list.resize(kMaxEntries);
    }
}

const std::vector<std::string>& historyEntries(int id) {
    // An id not seen before gets an empty list here, so the reference is valid until
    // clearHistory().
    return store()[id];
}

void clearHistory() {
    store().clear();
}

}  // namespace ui
