/*
 * Looks an entry up on disk once, in show(), and keeps the result. draw() and entryText() only
 * format what was kept, so repainting touches no file, and a later change on disk appears only
 * after another show(). The entry row is laid out in screen cells, with the size right-aligned and
 * the date at a fixed column.
 */
#include "ui/file_info_pane.h"

#include <sys/stat.h>

#include <cstdio>

#include "ui/char_width.h"
#include "ui/path_name.h"

namespace ui {

namespace {

// Columns of the entry row.
constexpr int kNameColumn = 1;
constexpr int kNameCells = 14;
constexpr int kSizeRight = 26;  // the size ends before this column
constexpr int kDateColumn = 27;
constexpr std::string_view kDirectoryText = "Directory";
std::string dateText(std::time_t t) {
    std::tm local{};
    char text[32] = "";
    if (localtime_r(&t, &local) != nullptr) {
        std::strftime(text, sizeof text, "%b %d %Y  %H:%M", &local);
    }
    return text;
}

}  // namespace

FileInfoPane::FileInfoPane(const Rect& bounds) : View(bounds) {}

void FileInfoPane::show(const std::string& directory, std::string_view wildcard,
                        const DirEntry* entry) {
    path_ = joinPath(directory, wildcard);
    name_.clear();
    // Dropped before the lookup, so that a failing stat() cannot leave the previous entry's
    // details beside the new name.
    details_.reset();
    if (entry == nullptr) {
        return;
    }
    name_ = entry->name;
    const std::string path = joinPath(directory, entry->name);
    struct stat st {};
    if (path.find('\0') == std::string::npos && stat(path.c_str(), &st) == 0) {
        details_ = Details{S_ISDIR(st.st_mode), static_cast<long long>(st.st_size), st.st_mtime};
    }
}

std::string FileInfoPane::entryText() const {
    std::string text = fitStart(name_, kNameCells);
    if (!details_) {
        return text;
    }
    const std::string size =
        details_->directory ? std::string(kDirectoryText) : std::to_string(details_->size);
    const std::size_t used = static_cast<std::size_t>(textWidth(text)) + kNameColumn;
    const std::size_t sizeAt = static_cast<std::size_t>(kSizeRight) - size.size();
    // A fitted name of 5 cells ends before column 6 and the size "1234" starts at 26 - 4 = 22, so
    // 16 blanks go between. A size too long for the gap still gets one blank and pushes the date
    // to the right.
    text.append(sizeAt > used ? sizeAt - used : 1, ' ');
    text += size;
    text.append(static_cast<std::size_t>(kDateColumn - kSizeRight), ' ');
    text += dateText(details_->changed);
    return text;
}

void FileInfoPane::draw(Canvas& canvas) const {
    const Attr a = canvas.attr(Role::ListNormal);
    canvas.fill(extent(), U' ', a);
    const int room = width() > 2 ? width() - 2 : 0;
    canvas.text(1, 0, fitEnd(path_, room), a);
    canvas.text(kNameColumn, 1, fitStart(entryText(), room), a);
}

}  // namespace ui
