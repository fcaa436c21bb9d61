#include "ui/screen_mode.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

struct ModeCase {
    int colours;
    int rows;
    std::uint16_t expected;
};

class ScreenModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ScreenModes, FollowColoursAndRows) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(detectedScreenMode(c.colours, c.rows), c.expected)
        << c.colours << " colours, " << c.rows << " rows";
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenModes,
                         ::testing::Values(ModeCase{256, 25, 0x0003}, ModeCase{8, 25, 0x0003},
                                           ModeCase{7, 25, 0x0007}, ModeCase{0, 25, 0x0007},
                                           ModeCase{2, 24, 0x0007}, ModeCase{16, 26, 0x0103},
                                           ModeCase{0, 50, 0x0107}));

}  // namespace
}  // namespace ui
