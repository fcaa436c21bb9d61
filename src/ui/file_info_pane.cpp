#include "ui/file_info_pane.h"

#include <sys/stat.h>

#include <cstdio>

#include "ui/char_width.h"
#include "ui/path_name.h"

namespace ui {

namespace {

// Columns of the entry row.
constexpr int nameColumn = 1;
constexpr int nameCells = 14;
constexpr int sizeRight = 26;  // the size ends before this column
constexpr int dateColumn = 27;
constexpr std::string_view directoryText = "Directory";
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
    const auto used = static_cast<std::size_t>(textWidth(text) + nameColumn);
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
    const int room = width() > 2 ? width() - 2 : 0;
    canvas.text(1, 0, fitEnd(path_, room), a);
    canvas.text(nameColumn, 1, fitStart(entryText(), room), a);
}

}  // namespace ui
