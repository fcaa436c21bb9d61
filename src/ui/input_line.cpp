/*
 * Edits one line of UTF-8 text and scrolls it sideways so that the cursor stays in view. Positions
 * are byte offsets, while widths are counted in cells, and cursor moves go through moveTo(), which
 * adjusts the first byte shown. Key events try typeChar() for printable characters and editKey()
 * for the rest; what neither takes stays uncleared for other views. A selection covers the whole
 * text or nothing, so it is a single flag.
 */
#include "ui/input_line.h"

#include "ui/char_width.h"
#include "util/utf8.h"

namespace ui {

namespace {

// Characters an input line takes: anything printable, never a control.
bool typeable(char32_t ch) {
    // Shuts out C0 and C1 controls, DEL, surrogates and values beyond the Unicode range.
    return ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0) && ch <= 0x10FFFF &&
           !(ch >= 0xD800 && ch <= 0xDFFF);
}

}  // namespace

InputLine::InputLine(const Rect& bounds, std::size_t capacity) : View(bounds), capacity_(capacity) {
    setSelectable(true);
}

void InputLine::setText(std::string_view text) {
    text_.assign(text.substr(0, util::utf8::fitBytes(text, capacity_)));
    // Reset before moveTo(), because scrollToCursor() pulls first_ back only when the cursor lies
    // before it, and an old offset means nothing in the new text.
    first_ = 0;
    moveTo(text_.size());
    selected_ = selectOnFocus_ && focused() && !text_.empty();
}

void InputLine::moveTo(std::size_t pos) {
    cursor_ = pos;
    scrollToCursor();
}

void InputLine::scrollToCursor() {
    if (cursor_ < first_) {
        first_ = cursor_;
    }
    // One cell stays free for the cursor behind the last character: a field 12 wide has 10 visible
    // cells and room for 9 before the cursor.
    const int room = visibleCells() > 1 ? visibleCells() - 1 : 0;
    while (first_ < cursor_ &&
           textWidth(std::string_view(text_).substr(first_, cursor_ - first_)) > room) {
        // Drops whole clusters from the left, so the shown part does not start inside one.
        first_ = nextCluster(text_, first_);
    }
}

void InputLine::draw(Canvas& canvas) const {
    const Attr a = canvas.attr(focused() ? Role::InputFocused : Role::InputNormal);
    const Attr arrow = canvas.attr(Role::InputArrow);
    canvas.fill(extent(), U' ', a);
    Canvas inside = canvas.sub({1, 0, width() - 1, 1});
    inside.text(0, 0, std::string_view(text_).substr(first_),
                selected_ && focused() ? canvas.attr(Role::InputSelected) : a);
    if (first_ > 0) {
        canvas.put(0, 0, U'◄', arrow);
    }
    if (textWidth(std::string_view(text_).substr(first_)) > visibleCells()) {
        canvas.put(width() - 1, 0, U'►', arrow);
    }
}

std::optional<Point> InputLine::cursor() const {
    return Point{1 + textWidth(std::string_view(text_).substr(first_, cursor_ - first_)), 0};
}

bool InputLine::typeChar(char32_t ch) {
    dropSelected();
    const std::string bytes = util::utf8::encode(ch);
    // In overwrite mode the character under the cursor is replaced; at the end of the text there
    // is none, so typing appends.
    const std::size_t replaced =
        !insert_ && cursor_ < text_.size() ? util::utf8::next(text_, cursor_) - cursor_ : 0;
    // Only the net growth counts: a full 5-byte "abcde" still takes an overwriting "x" (5 - 1 +
    // 1), but not an inserted one (6).
    if (text_.size() - replaced + bytes.size() > capacity_) {
        return false;  // refused
    }
    text_.replace(cursor_, replaced, bytes);
    moveTo(cursor_ + bytes.size());
    return true;
}

void InputLine::dropSelected() {
    if (!selected_) {
        return;
    }
    selected_ = false;
    text_.clear();
    first_ = 0;
    moveTo(0);
}

bool InputLine::editKey(KeyCode key) {
    if (selected_ && (key == kb::kBack || key == kb::kDel)) {
        dropSelected();
        return true;
    }
    // These keys keep the text and only lift the selection, so the next character typed does not
    // wipe it.
    if (key == kb::kLeft || key == kb::kRight || key == kb::kHome || key == kb::kEnd ||
        key == kb::kIns) {
        selected_ = false;
    }
    switch (key) {
        case kb::kLeft:
            moveTo(prevCluster(text_, cursor_));
            return true;
        case kb::kRight:
            moveTo(nextCluster(text_, cursor_));
            return true;
        case kb::kHome:
            moveTo(0);
            return true;
        case kb::kEnd:
            moveTo(text_.size());
            return true;
        case kb::kBack:
            if (cursor_ > 0) {
                const std::size_t from = prevCluster(text_, cursor_);
                text_.erase(from, cursor_ - from);
                moveTo(from);
            }
            return true;
        case kb::kDel:
            if (cursor_ < text_.size()) {
                text_.erase(cursor_, nextCluster(text_, cursor_) - cursor_);
            }
            scrollToCursor();
            return true;
        case kb::kIns:
            insert_ = !insert_;
            return true;
        default:
            return false;
    }
}

void InputLine::handleEvent(Event& event) {
    if (event.type == EventType::MouseDown) {
        selected_ = false;
        // The text starts one cell in, after the left arrow's cell; a click on that cell counts as
        // the first shown character.
        const int x = toLocal(event.mouse).x - 1;
        moveTo(first_ + offsetOfCells(std::string_view(text_).substr(first_), x > 0 ? x : 0));
        event.clear();
        return;
    }
    if (event.type != EventType::KeyDown || !focused()) {
        return;
    }
    const char32_t ch = event.typed();
    if (ch != 0 && typeable(ch)) {
        typeChar(ch);  // a refused character is still this line's key
        event.clear();
    } else if (editKey(event.keyCode)) {
        event.clear();
    }
}

void InputLine::getData(DataRecord& record) const {
    record.emplace_back(text_);
}

void InputLine::setData(const DataRecord& record, std::size_t& next) {
    setText(takeText(record, next));
    // Unlike setText(), loading a record selects the text even without the focus; draw() shows the
    // selection once the line is focused.
    selected_ = selectOnFocus_ && !text_.empty();
}

void InputLine::focusChanged(bool on) {
    selected_ = on && selectOnFocus_ && !text_.empty();
}

}  // namespace ui
