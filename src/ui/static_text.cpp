/*
 * Breaks a text into lines measured in cells, not bytes, and draws as many as the view has rows.
 * wrap() splits at newlines and hands each paragraph to wrapParagraph(), which appends to one
 * shared list. draw() wraps afresh each time, so a new text or size leaves no stale lines behind.
 */
#include "ui/static_text.h"

#include <algorithm>

#include "ui/char_width.h"

namespace ui {

StaticText::StaticText(const Rect& bounds, std::string_view text) : View(bounds), text_(text) {}

namespace {

std::size_t cells(std::string_view s) {
    return static_cast<std::size_t>(textWidth(s));
}

// Appends the words of one paragraph, breaking at blanks; a word longer
// than the width is broken where the width ends.
void wrapParagraph(std::string_view para, std::size_t width, std::vector<std::string>& out) {
    std::string line;
    std::size_t at = 0;
    while (at <= para.size()) {
        std::size_t end = para.find(' ', at);
        if (end == std::string_view::npos) {
            end = para.size();
        }
        std::string_view word = para.substr(at, end - at);
        // With width 4, "ab cdefghij" becomes "ab", "cdef" and "ghij": the long word starts on a
        // line of its own, and its last piece goes on below as an ordinary word that others may
        // follow.
        while (cells(word) > width) {
            if (!line.empty()) {
                // A moved-from string has an unspecified value, so clear() is needed before the
                // line is used again.
                out.push_back(std::move(line)), line.clear();
            }
            // At least one character, so that a narrow width still gets on.
            const std::size_t cut =
                std::max(fitCells(word, static_cast<int>(width)), nextCluster(word, 0));
            out.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        // The joining blank counts only when the line has text. Repeated blanks yield empty words,
        // which keep the spacing inside a line ("a  b") but add nothing at its start.
        const std::size_t need = cells(line) + (line.empty() ? 0 : 1) + cells(word);
        if (need > width && !line.empty()) {
            out.push_back(std::move(line)), line.clear();
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += word;
        at = end + 1;
    }
    // Pushed even when empty, so that an empty paragraph shows as a blank line: "a\n\nb" gives
    // three lines.
    out.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> StaticText::wrap(std::string_view text, int width) {
    std::vector<std::string> lines;
    // Must come before the cast below, which would turn a negative width into a huge one.
    if (width <= 0) {
        return lines;
    }
    std::size_t at = 0;
    // `<=` gives the text after a final newline its own, empty, line.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        wrapParagraph(text.substr(at, end - at), static_cast<std::size_t>(width), lines);
        at = end + 1;
    }
    return lines;
}

void StaticText::draw(Canvas& canvas) const {
    const Attr a = canvas.attr(Role::DialogText);
    canvas.fill(extent(), U' ', a);
    const std::vector<std::string> lines = wrap(text_, width());
    for (std::size_t y = 0; y < lines.size() && static_cast<int>(y) < height(); ++y) {
        canvas.text(0, static_cast<int>(y), lines[y], a);
    }
}

}  // namespace ui
