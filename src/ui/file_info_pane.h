#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "ui/directory_reader.h"
#include "ui/view.h"

namespace ui {

// The information pane of the standard file dialog: on the first row the
// listed directory with the wildcard, on the second the highlighted entry's
// name, its size (or "Directory") and the date and time it was changed.
// An entry that cannot be looked at any more shows its name alone.
class FileInfoPane : public View {
  public:
    explicit FileInfoPane(const Rect& bounds);

    // Shows `entry` of `directory`; nullptr shows no entry.
    void show(const std::string& directory, std::string_view wildcard, const DirEntry* entry);

    const std::string& pathText() const { return path_; }
    // The second row as drawn (before it is fitted to the pane).
    std::string entryText() const;

    void draw(Canvas& canvas) const override;

  private:
    struct Details {
        bool directory = false;
        long long size = 0;
        std::time_t changed = 0;
    };

    std::string path_;
    std::string name_;
    std::optional<Details> details_;
};

}  // namespace ui
