#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/current_dir.h"
#include "ui/application.h"
#include "ui/list_viewer.h"
#include "ui/memory_backend.h"
#include "util/temp_dir.h"

// A fresh directory made current for one test (the previous one is current
// again afterwards), with helpers to fill it, and an application on the
// in-memory backend for what needs a modal box.
namespace uitest {

class WorkingDirTest : public testing::Test {
  protected:
    WorkingDirTest() : previous_(os::currentDirectory()) {
        EXPECT_EQ(os::changeDirectory(temp_.path()), 0);
        cwd = os::currentDirectory();
    }
    ~WorkingDirTest() override { EXPECT_EQ(os::changeDirectory(previous_), 0); }

    // A file (of `bytes` bytes) or a directory in the current directory.
    void file(const std::string& name, std::size_t bytes = 0) const {
        const int fd = ::open((cwd + "/" + name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name;
        const std::string content(bytes, 'x');
        EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(bytes));
        ::close(fd);
    }
    void dir(const std::string& name) const {
        ASSERT_EQ(::mkdir((cwd + "/" + name).c_str(), 0755), 0) << name;
    }

    static std::vector<std::string> items(const ui::ListViewer& list) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < list.count(); ++i) {
            texts.push_back(list.itemText(i));
        }
        return texts;
    }
    // The screen position of a list item (one column per `rows` items).
    static ui::Point itemPoint(const ui::ListViewer& list, std::size_t item, int columnWidth) {
        const ui::Point o = list.origin();
        const auto rows = static_cast<std::size_t>(list.height());
        const auto first = list.topItem() - list.topItem() % rows;
        const auto column = static_cast<int>((item - first) / rows);
        return {o.x + column * columnWidth + 1, o.y + static_cast<int>((item - first) % rows)};
    }
    static ui::Event doubleClick(ui::Point at) {
        return ui::Event::mouseEvent(ui::EventType::MouseDown, at, 1, true);
    }

    std::string cwd;  // the test's directory as the system names it
    ui::MemoryBackend backend;
    ui::Application app{backend, 3};

  private:
    testing_support::TempDir temp_;
    std::string previous_;
};

}  // namespace uitest
