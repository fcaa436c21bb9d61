#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "keys/key_insertion.h"
#include "keys/key_list.h"
#include "ui/dialog.h"

namespace ui {
class StaticText;
}

namespace tambrilo {

class TKeyListView;

// The keys of a keyring, to choose one for an input line. Typing narrows
// the list, Enter (or a double click) chooses the key id, Alt-U the user id;
// with `several`, Ins marks keys to choose them all. Under the list the
// focused row's user id is shown whole. Esc cancels.
class TKeyListDialog : public ui::Dialog {
  public:
    // `keyring`: the file the list was read from, for the title, unless the
    // list names where its keys came from.
    TKeyListDialog(TKeyList list, std::string_view keyring, bool several);

    const TKeyList& list() const { return list_; }
    std::size_t focusedRow() const;
    // What the dialog ended with: the word chosen, nothing when cancelled.
    std::optional<TKeyWord> chosen() const { return chosen_; }

  private:
    friend class TKeyListView;
    void filterChanged();
    void showFocused();

    TKeyList list_;
    TKeyListView* view_ = nullptr;
    ui::StaticText* search_ = nullptr;
    ui::StaticText* whole_ = nullptr;
    std::optional<TKeyWord> chosen_;
};

}  // namespace tambrilo
