#include "ui/char_width.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "util/utf8.h"

namespace ui {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Format characters to which wcwidth() gives no width: they would steer the
// terminal's layout (bidirectional overrides, joiners, tags) instead of
// showing something, so they are drawn as stand-ins.
constexpr Range kInvisibleFormat[] = {
    {0x061C, 0x061C},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool isInvisibleFormat(char32_t ch) {
    const auto* it = std::upper_bound(std::begin(kInvisibleFormat), std::end(kInvisibleFormat), ch,
                                      [](char32_t c, const Range& r) { return c < r.first; });
    return it != std::begin(kInvisibleFormat) && ch <= std::prev(it)->last;
}

// The C library's UTF-8 character table, used for this thread's calls only.
locale_t utf8Locale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

// wcwidth() in the UTF-8 locale for each of `chars`, written to `out`.
template <class Out>
void libraryWidths(char32_t first, std::size_t count, Out out) {
    const locale_t locale = utf8Locale();
    const locale_t before = locale != locale_t{} ? uselocale(locale) : locale_t{};
    for (std::size_t i = 0; i < count; ++i) {
        const int w = locale != locale_t{} ? wcwidth(static_cast<wchar_t>(first + i)) : -1;
        out(i, w);
    }
    if (locale != locale_t{}) {
        uselocale(before);
    }
}

// What charWidth() says, worked out each time.
int widthOf(char32_t ch, int libraryWidth) {
    if (ch < 0x7F) {
        return ch >= 0x20 ? 1 : -1;
    }
    if (ch < 0xA0 || ch > 0x10FFFF || isInvisibleFormat(ch)) {
        return -1;
    }
    return libraryWidth > 2 ? -1 : libraryWidth;
}

// The widths of the Basic Multilingual Plane, worked out once: every cell
// drawn asks for one.
constexpr char32_t kPlaneSize = 0x10000;

const std::vector<signed char>& planeWidths() {
    static const std::vector<signed char> plane = [] {
        std::vector<signed char> table(kPlaneSize);
        libraryWidths(0, kPlaneSize, [&](std::size_t i, int w) {
            table[i] = static_cast<signed char>(widthOf(static_cast<char32_t>(i), w));
        });
        return table;
    }();
    return plane;
}

// Calls `each` with the byte position and the cells of every character of
// the text, in order, as textWidth counts them; stops when it returns false.
template <class Each>
void forEachCharacter(std::string_view s, Each each) {
    for (std::size_t at = 0; at < s.size();) {
        const util::utf8::Decoded d = util::utf8::decode(s, at);
        const int w = d.valid ? charWidth(d.ch) : 1;
        if (!each(at, w == 0 && at == 0 ? 1 : (w < 0 ? 1 : w))) {
            return;
        }
        at += d.length;
    }
}

std::vector<std::pair<std::size_t, int>> cellsOfCharacters(std::string_view s) {
    std::vector<std::pair<std::size_t, int>> out;
    forEachCharacter(s, [&](std::size_t at, int w) {
        out.emplace_back(at, w);
        return true;
    });
    return out;
}

bool isMarkAt(std::string_view s, std::size_t pos) {
    const util::utf8::Decoded d = util::utf8::decode(s, pos);
    return d.valid && charWidth(d.ch) == 0;
}

constexpr std::string_view kEllipsis = "…";

}  // namespace

int charWidth(char32_t ch) {
    if (ch < kPlaneSize) {
        static const std::vector<signed char>& plane = planeWidths();
        return plane[ch];
    }
    int width = -1;
    libraryWidths(ch, 1, [&](std::size_t, int w) { width = widthOf(ch, w); });
    return width;
}

int textWidth(std::string_view utf8) {
    int cells = 0;
    forEachCharacter(utf8, [&](std::size_t, int w) {
        cells += w;
        return true;
    });
    return cells;
}

std::size_t nextCluster(std::string_view s, std::size_t pos) {
    pos = util::utf8::next(s, pos);
    while (pos < s.size() && isMarkAt(s, pos)) {
        pos = util::utf8::next(s, pos);
    }
    return pos;
}

std::size_t prevCluster(std::string_view s, std::size_t pos) {
    pos = util::utf8::prev(s, pos);
    while (pos > 0 && isMarkAt(s, pos)) {
        pos = util::utf8::prev(s, pos);
    }
    return pos;
}

std::size_t offsetOfCells(std::string_view s, int cells) {
    int used = 0;
    std::size_t found = s.size();
    forEachCharacter(s, [&](std::size_t at, int w) {
        if (w > 0 && used >= cells) {
            found = at;
            return false;
        }
        used += w;
        return true;
    });
    return found;
}

std::size_t fitCells(std::string_view s, int cells) {
    std::size_t end = 0;
    int used = 0;
    forEachCharacter(s, [&](std::size_t at, int w) {
        if (used + w > cells) {
            return false;
        }
        used += w;
        end = util::utf8::next(s, at);
        return true;
    });
    return end;
}

std::string fitStart(std::string_view s, int cells) {
    if (textWidth(s) <= cells) {
        return std::string(s);
    }
    if (cells <= 0) {
        return {};
    }
    return std::string(s.substr(0, fitCells(s, cells - 1))) + std::string(kEllipsis);
}

std::string fitEnd(std::string_view s, int cells) {
    if (textWidth(s) <= cells) {
        return std::string(s);
    }
    if (cells <= 0) {
        return {};
    }
    const auto chars = cellsOfCharacters(s);
    int used = 0;
    std::size_t start = s.size();
    // Whole characters from the end; a mark goes with the character before it.
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        if (used + it->second > cells - 1) {
            break;
        }
        used += it->second;
        if (it->second > 0) {
            start = it->first;
        }
    }
    return std::string(kEllipsis) + std::string(s.substr(start));
}

}  // namespace ui
