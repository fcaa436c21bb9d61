#include "screenshots/svg_picture.h"

#include <array>
#include <sstream>

namespace screenshots {

namespace {

constexpr int CellWidth = 9;
constexpr int CellHeight = 18;
constexpr int Baseline = 14;

// The text-mode palette, by attribute nibble.
constexpr std::array<const char*, 16> Palette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

std::string Escaped(const std::string& text) {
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

Colours ColoursAt(const harness::Terminal& terminal, int x, int y) {
    const int attribute = terminal.attribute(x, y);
    Colours colours{attribute & 0x0f, (attribute >> 4) & 0x07};
    if (terminal.cell(x, y).reverse) {
        colours = {colours.bg, colours.fg & 0x07};
    }
    return colours;
}

}  // namespace

std::string SvgPicture(const harness::Terminal& terminal) {
    const int width = terminal.cols() * CellWidth;
    const int height = terminal.rows() * CellHeight;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\">\n"
        << "<g font-family=\"DejaVu Sans Mono, Consolas, monospace\" font-size=\"15\" "
           "xml:space=\"preserve\">\n";
    for (int y = 0; y < terminal.rows(); ++y) {
        // Runs of cells with the same colours: one rectangle and one text each.
        for (int x = 0; x < terminal.cols();) {
            const Colours colours = ColoursAt(terminal, x, y);
            std::string text;
            int end = x;
            for (; end < terminal.cols(); ++end) {
                const Colours here = ColoursAt(terminal, end, y);
                if (here.fg != colours.fg || here.bg != colours.bg) {
                    break;
                }
                text += terminal.cell(end, y).text;
            }
            svg << "<rect x=\"" << x * CellWidth << "\" y=\"" << y * CellHeight << "\" width=\""
                << (end - x) * CellWidth << "\" height=\"" << CellHeight << "\" fill=\""
                << Palette[static_cast<std::size_t>(colours.bg)] << "\"/>";
            if (text.find_first_not_of(' ') != std::string::npos) {
                svg << "<text x=\"" << x * CellWidth << "\" y=\"" << y * CellHeight + Baseline
                    << "\" fill=\"" << Palette[static_cast<std::size_t>(colours.fg)]
                    << "\" textLength=\"" << (end - x) * CellWidth << "\">" << Escaped(text)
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
