#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/view.h"

namespace ui {

// A one-line text field holding at most `capacity` bytes of UTF-8. Typing
// that would exceed the capacity is refused; a longer text put in keeps its
// first `capacity` bytes, cut on a character boundary. The text scrolls
// within the field; ◄ and ► show that there is more to the left or right.
// Keys: characters, Home, End, Left, Right, Backspace, Del, Ins (insert or
// overwrite). Its record field is its text (std::string).
//
// The whole text is selected when the line is loaded or takes the focus, as
// a text put there for the user to replace: the next character typed (or
// Backspace, Del) replaces it, a cursor key keeps it. setSelectOnFocus(false)
// turns that off.
class InputLine : public View {
  public:
    InputLine(const Rect& bounds, std::size_t capacity);

    const std::string& text() const { return text_; }
    void setText(std::string_view text);
    std::size_t capacity() const { return capacity_; }
    // Byte position of the cursor in the text.
    std::size_t cursorPos() const { return cursor_; }
    bool insertMode() const { return insert_; }
    void setSelectOnFocus(bool on) { selectOnFocus_ = on; }
    // Selects the whole text (nothing when it is empty).
    void selectAll() { selected_ = !text_.empty(); }
    bool allSelected() const { return selected_; }

    void draw(Canvas& canvas) const override;
    void handleEvent(Event& event) override;
    std::optional<Point> cursor() const override;
    void getData(DataRecord& record) const override;
    void setData(const DataRecord& record, std::size_t& next) override;
    void focusChanged(bool on) override;

  private:
    bool typeChar(char32_t ch);
    bool editKey(KeyCode key);
    void moveTo(std::size_t pos);
    // Empties the line when its whole text is selected.
    void dropSelected();
    void scrollToCursor();
    int visibleCells() const { return width() - 2; }

    std::string text_;
    std::size_t capacity_;
    std::size_t cursor_ = 0;  // bytes
    std::size_t first_ = 0;   // first byte shown
    bool insert_ = true;
    bool selectOnFocus_ = true;
    bool selected_ = false;  // the whole text
};

}  // namespace ui
