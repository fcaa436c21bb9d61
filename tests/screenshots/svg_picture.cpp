/*
 * Turns the terminal's cells into SVG markup, row by row. Neighbouring cells that come out in the
 * same colours form a run, drawn as a background rectangle with its text on top. coloursAt settles
 * the colours of a cell, and escaped makes the characters fit for XML.
 */
#include "screenshots/svg_picture.h"

#include <array>
#include <sstream>

namespace screenshots {

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;
// SVG places text by its baseline, so this counts down from the top of the cell: text in row 1
// sits at 18 + 14 = 32.
constexpr int kBaseline = 14;

// The text-mode palette, by attribute nibble.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// Going byte by byte is enough: the three characters are ASCII, so the bytes of a UTF-8 sequence
// pass unchanged. Quotes are not replaced, so the result suits element content but not an
// attribute value.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

struct Colours {
    int fg;
    int bg;
};

// Attribute 0x1e gives foreground 14 and background 1. Reversed, the cell gets foreground 1 and
// background 14 & 7 = 6, as backgrounds stay within the first eight palette entries.
Colours coloursAt(const harness::Terminal& terminal, int x, int y) {
    const int attribute = terminal.attribute(x, y);
    Colours colours{attribute & 0x0f, (attribute >> 4) & 0x07};
    if (terminal.cell(x, y).reverse) {
        colours = {colours.bg, colours.fg & 0x07};
    }
    return colours;
}

}  // namespace

std::string svgPicture(const harness::Terminal& terminal) {
    const int width = terminal.cols() * kCellWidth;
    const int height = terminal.rows() * kCellHeight;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\">\n"
        << "<g font-family=\"DejaVu Sans Mono, Consolas, monospace\" font-size=\"15\" "
           "xml:space=\"preserve\">\n";
    for (int y = 0; y < terminal.rows(); ++y) {
        // Runs of cells with the same colours: one rectangle and one text each.
        for (int x = 0; x < terminal.cols();) {
            const Colours colours = coloursAt(terminal, x, y);
            std::string text;
            int end = x;
            // Starts at x itself, which matches its own colours, so end passes x and the outer
            // loop moves on.
            for (; end < terminal.cols(); ++end) {
                const Colours here = coloursAt(terminal, end, y);
                if (here.fg != colours.fg || here.bg != colours.bg) {
                    break;
                }
                text += terminal.cell(end, y).text;
            }
            svg << "<rect x=\"" << x * kCellWidth << "\" y=\"" << y * kCellHeight << "\" width=\""
                << (end - x) * kCellWidth << "\" height=\"" << kCellHeight << "\" fill=\""
                << kPalette[static_cast<std::size_t>(colours.bg)] << "\"/>";
            // A blank run needs no text, only its rectangle.
            if (text.find_first_not_of(' ') != std::string::npos) {
                // textLength fits the text to its cells whatever the font's own width: three cells
                // take 27 units.
                svg << "<text x=\"" << x * kCellWidth << "\" y=\"" << y * kCellHeight + kBaseline
                    << "\" fill=\"" << kPalette[static_cast<std::size_t>(colours.fg)]
                    << "\" textLength=\"" << (end - x) * kCellWidth << "\">" << escaped(text)
                    << "</text>";
            }
            svg << "\n";
            x = end;
        }
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
}

}  // namespace screenshots
