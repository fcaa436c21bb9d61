#include "pgp/base/line_wrap.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>

#include "util/utf8.h"

namespace pgp {

namespace {

// The C library's character widths as a UTF-8 terminal counts them,
// whatever the program's own locale is.
int charCells(char32_t ch) {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (ch < 0x80 || utf8 == locale_t{}) {
        return 1;
    }
    const locale_t before = ::uselocale(utf8);
    const int cells = ::wcwidth(static_cast<wchar_t>(ch));
    ::uselocale(before);
    return cells < 0 ? 1 : cells;
}

// Bytes of the longest start of `word` that takes at most `cells` cells,
// with the marks that follow its last character.
std::size_t fitCells(std::string_view word, int cells) {
    std::size_t pos = 0;
    int used = 0;
    while (pos < word.size()) {
        const auto d = util::utf8::decode(word, pos);
        const int w = d.valid ? charCells(d.ch) : 1;
        if (used + w > cells) {
            break;
        }
        used += w;
        pos += d.length;
    }
    return pos;
}

// Where the unit of text that starts at `start` ends: a word, or a quoted
// name with the blanks in it when it fits on a line of `width` cells.
std::size_t unitEnd(std::string_view line, std::size_t start, int width) {
    const std::size_t wordEnd = std::min(line.find(' ', start), line.size());
    if (line[start] != '"') {
        return wordEnd;
    }
    const std::size_t closing = line.find('"', start + 1);
    if (closing == std::string_view::npos || closing < wordEnd) {
        return wordEnd;
    }
    const std::size_t end = std::min(line.find(' ', closing), line.size());
    return cellWidth(line.substr(start, end - start)) <= width ? end : wordEnd;
}

class LineBreaker {
  public:
    LineBreaker(std::string& out, int width) : out_(out), width_(width) {}

    void line(std::string_view text) {
        column_ = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t start = std::min(text.find_first_not_of(' ', pos), text.size());
            const std::size_t blanks = start - pos;
            if (start == text.size()) {
                // After a prompt: kept as far as they fit.
                out_.append(std::min<std::size_t>(blanks, room()), ' ');
                return;
            }
            const std::size_t end = unitEnd(text, start, width_);
            // The last word takes the blanks that end the line with it, so
            // that the answer is typed beside it.
            const bool last = text.find_first_not_of(' ', end) == std::string_view::npos;
            const std::string_view unit = text.substr(start, end - start);
            const int needed = cellWidth(unit) + static_cast<int>(last ? text.size() - end : 0);
            if (column_ > 0 && static_cast<int>(blanks) + needed > room()) {
                breakLine();
            } else {
                const std::size_t kept = std::min<std::size_t>(blanks, room());
                out_.append(kept, ' ');
                column_ += static_cast<int>(kept);
            }
            place(unit);
            pos = end;
        }
    }

  private:
    int room() const { return width_ - column_; }
    void breakLine() {
        out_ += '\n';
        column_ = 0;
    }
    // Cut only where a word is wider than a whole line.
    void place(std::string_view word) {
        while (cellWidth(word) > room()) {
            std::size_t fits = fitCells(word, room());
            if (fits == 0 && column_ == 0) {
                fits = util::utf8::next(word, 0);  // a character wider than the line
            }
            out_.append(word.substr(0, fits));
            word.remove_prefix(fits);
            breakLine();
        }
        out_.append(word);
        column_ += cellWidth(word);
    }

    std::string& out_;
    int width_;
    int column_ = 0;
};

}  // namespace

int cellWidth(std::string_view utf8) {
    int cells = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto d = util::utf8::decode(utf8, pos);
        cells += d.valid ? charCells(d.ch) : 1;
        pos += d.length;
    }
    return cells;
}

std::string wrapToWidth(std::string_view text, int width) {
    if (width < 1) {
        width = kDefaultColumns;
    }
    std::string out;
    LineBreaker breaker(out, width);
    for (std::size_t pos = 0;;) {
        const std::size_t eol = text.find('\n', pos);
        breaker.line(text.substr(pos, eol == std::string_view::npos ? eol : eol - pos));
        if (eol == std::string_view::npos) {
            break;
        }
        out += '\n';
        pos = eol + 1;
    }
    return out;
}

}  // namespace pgp
