#include "ui/file_info_pane.h"

#include <sys/stat.h>

#include <cstdio>

#include "ui/path_name.h"
#include "util/utf8.h"

namespace ui {

namespace {

// Columns of the entry row.
constexpr int nameColumn = 1;
constexpr int nameCells = 14;
constexpr int sizeRight = 26;  // the size ends before this column
constexpr int dateColumn = 27;
constexpr std::string_view directoryText = "Directory";
constexpr std::string_view ellipsis = "…";

// The first `cells` characters of the text; a cut one ends in "…".
std::string fitStart(std::string_view text, std::size_t cells) {
    if (util::utf8::length(text) <= cells)
        return std::string(text);
    return std::string(text.substr(0, util::utf8::offsetOf(text, cells - 1))) +
           std::string(ellipsis);
}

// The last `cells` characters; a cut one begins with "…".
std::string fitEnd(std::string_view text, std::size_t cells) {
    const std::size_t length = util::utf8::length(text);
    if (length <= cells)
        return std::string(text);
    return std::string(ellipsis) +
           std::string(text.substr(util::utf8::offsetOf(text, length - cells + 1)));
}

std::string dateText(std::time_t t) {
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&t, &local) != nullptr)
        std::strftime(text, sizeof text, "%b %d %Y  %H:%M", &local);
    return text;
}

}  // namespace

FileInfoPane::FileInfoPane(const Rect& bounds) : View(bounds) {}

void FileInfoPane::show(const std::string& directory, std::string_view wildcard,
                        const DirEntry* entry) {
    path_ = joinPath(directory, wildcard);
    name_.clear();
    details_.reset();
    if (entry == nullptr)
        return;
    name_ = entry->name;
    const std::string path = joinPath(directory, entry->name);
    struct stat st {};
    if (path.find('\0') == std::string::npos && stat(path.c_str(), &st) == 0)
        details_ = Details{S_ISDIR(st.st_mode), static_cast<long long>(st.st_size), st.st_mtime};
}

std::string FileInfoPane::entryText() const {
    std::string text = fitStart(name_, nameCells);
    if (!details_)
        return text;
    const std::string size =
        details_->directory ? std::string(directoryText) : std::to_string(details_->size);
    const std::size_t used = util::utf8::length(text) + static_cast<std::size_t>(nameColumn);
    const std::size_t sizeAt = static_cast<std::size_t>(sizeRight) - size.size();
    text.append(sizeAt > used ? sizeAt - used : 1, ' ');
    text += size;
    text.append(static_cast<std::size_t>(dateColumn - sizeRight), ' ');
    text += dateText(details_->changed);
    return text;
}

void FileInfoPane::draw(Canvas& canvas) const {
    const Attr a = canvas.attr(Role::ListNormal);
    canvas.fill(extent(), U' ', a);
    const auto room = static_cast<std::size_t>(width() > 2 ? width() - 2 : 0);
    canvas.text(1, 0, fitEnd(path_, room), a);
    canvas.text(nameColumn, 1, fitStart(entryText(), room), a);
}

}  // namespace ui
