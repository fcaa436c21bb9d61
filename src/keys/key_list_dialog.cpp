/*
 * Picks a key from a keyring, with the work split between a list view and the dialog around it.
 * The view keeps no rows of its own but fetches them from the dialog's key list. A typed character
 * or Backspace changes that list's filter, and the dialog is then told, so that the view, the
 * search line and the lines under the list follow. A choice is stored in chosen_ before the event
 * turns into cmOK, ready to be read once the dialog has ended.
 */
#include "keys/key_list_dialog.h"

#include "ui/char_width.h"
#include "ui/list_viewer.h"
#include "ui/scroll_bar.h"
#include "ui/static_text.h"
#include "util/utf8.h"

namespace tambrilo {
namespace {

constexpr const char* kTitlePrefix = "Keys of ";
constexpr const char* kSearchText = "Search: ";
constexpr const char* kHelpText =
    "Enter key id  Alt-U user id  Esc cancel   R revoked E expired D off";
constexpr const char* kMarkHelpText =
    "Enter key id  Alt-U user id  Ins mark   R revoked E expired D off";
constexpr const char* kNoMatchText = "No key holds ";
constexpr int kUserIdCells = 26;  // a blank before the scroll bar
constexpr int kWholeCells = 74;

}  // namespace

// The rows of the key list; keys it does not use itself go to the dialog.
class TKeyListView : public ui::ListViewer {
  public:
    TKeyListView(const ui::Rect& bounds, ui::ScrollBar* bar, TKeyListDialog& dialog, bool several)
        : ui::ListViewer(bounds, 1, nullptr, bar), dialog_(dialog), several_(several) {
        setChooseCommand(ui::cmOK);
    }

    std::size_t count() const override { return dialog_.list_.rows().size(); }
    std::string itemText(std::size_t item) const override {
        return dialog_.list_.rowText(item, kUserIdCells);
    }

    void draw(ui::Canvas& canvas) const override {
        if (count() > 0) {
            ui::ListViewer::draw(canvas);
            return;
        }
        // No rows can mean two things: the keyring gave no keys, and the list's own message is
        // shown, or the filter matches none of them, and the filter is named.
        const ui::Attr a = canvas.attr(ui::Role::ListNormal);
        canvas.fill(extent(), U' ', a);
        const TKeyList& list = dialog_.list_;
        canvas.text(1, 0, list.keys().empty() ? list.message() : kNoMatchText + list.filter(), a);
    }

    void handleEvent(ui::Event& event) override {
        if (event.type == ui::EventType::KeyDown && focused() && editKey(event)) {
            return;
        }
        ui::ListViewer::handleEvent(event);
    }

  private:
    // Typing, Backspace, Ins and Alt-U; true when the key was used.
    bool editKey(ui::Event& event) {
        TKeyList& list = dialog_.list_;
        if (const char32_t ch = event.typed(); ch != 0) {
            list.setFilter(list.filter() + util::utf8::encode(ch));
        } else if (event.keyCode == ui::kb::kBack) {
            const std::string& f = list.filter();
            // The cut is made where the last character starts, so Backspace drops a whole UTF-8
            // character: for "é" both of its bytes go.
            list.setFilter(std::string_view(f).substr(0, util::utf8::prev(f, f.size())));
        } else if (event.keyCode == ui::kb::kIns && several_ && count() > 0) {
            // Marks belong to keys, not rows, so Ins on a further user id marks the key it belongs
            // to. The early return skips the filter refresh below, which would put the focus back
            // on row 0.
            list.toggleMark(list.rows()[focusedItem()].key);
            focusItem(nextKeyRow());
            event.clear();
            return true;
        } else if (event.keyCode == ui::kb::kAltU) {
            if (count() > 0) {
                choose(TKeyWord::UserId, event);
            } else {
                event.clear();
            }
            return true;
        } else {
            return false;
        }
        event.clear();
        // The filter has just changed the rows, so the old focus index might lie past the end or
        // on another key.
        focusItem(0);
        dialog_.filterChanged();
        return true;
    }

    void chooseItem(std::size_t, ui::Event& event) override { choose(TKeyWord::KeyId, event); }

    void choose(TKeyWord word, ui::Event& event) {
        dialog_.chosen_ = word;
        event = ui::Event::commandEvent(ui::cmOK, this);
    }

    // Rows with userId 0, 1, 2, 0 and the focus on the first give row 3; from the last key the
    // focus stays where it is.
    std::size_t nextKeyRow() const {
        const auto& rows = dialog_.list_.rows();
        std::size_t next = focusedItem() + 1;
        while (next < rows.size() && rows[next].userId != 0) {
            ++next;
        }
        return next < rows.size() ? next : focusedItem();
    }

    TKeyListDialog& dialog_;
    bool several_;
};

// The title is built before the list is moved into list_, because the base class is initialised
// ahead of the members.
TKeyListDialog::TKeyListDialog(TKeyList list, std::string_view keyring, bool several)
    : ui::Dialog({0, 0, 78, 21},
                 kTitlePrefix + (list.source().empty() ? std::string(keyring) : list.source())),
      list_(std::move(list)) {
    setCentred(true);
    search_ = add<ui::StaticText>(ui::Rect{2, 1, 76, 2}, kSearchText);
    auto* bar = add<ui::ScrollBar>(ui::Rect{76, 2, 77, 16});
    view_ = add<TKeyListView>(ui::Rect{1, 2, 76, 16}, bar, *this, several);
    whole_ = add<ui::StaticText>(ui::Rect{2, 16, 2 + kWholeCells, 18}, "");
    // Where a damaged keyring stopped, under the keys read before it.
    add<ui::StaticText>(ui::Rect{2, 18, 76, 19}, list_.keys().empty() ? "" : list_.message());
    add<ui::StaticText>(ui::Rect{2, 19, 76, 20}, several ? kMarkHelpText : kHelpText);
    // showFocused uses view_ and whole_, so both must be set before this callback can fire.
    view_->onFocusChanged = [this](std::size_t) { showFocused(); };
    view_->itemsChanged();
    setCurrent(view_);
    showFocused();
}

std::size_t TKeyListDialog::focusedRow() const {
    return view_->focusedItem();
}

void TKeyListDialog::filterChanged() {
    view_->itemsChanged();
    search_->setText(kSearchText + list_.filter());
    showFocused();
}

// The focused row's user id on both lines; with a note about its key, the
// user id on the first and the note on the second.
void TKeyListDialog::showFocused() {
    // A filter can leave no rows, and then there is no row to ask userIdOf or noteOf about.
    if (list_.rows().empty()) {
        whole_->setText("");
        return;
    }
    const std::size_t row = view_->focusedItem();
    const std::string note = list_.noteOf(row);
    whole_->setText(note.empty() ? list_.userIdOf(row)
                                 : ui::fitStart(list_.userIdOf(row), kWholeCells) + "\n" +
                                       ui::fitStart(note, kWholeCells));
}

}  // namespace tambrilo
