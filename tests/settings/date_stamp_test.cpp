/*
 * Checks the day-month-year stamp, first with fixed numbers and then against the local clock.
 */
#include "settings/date_stamp.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using tambrilo::formatDateStamp;

TEST(DateStampTest, WritesDayMonthYearWithoutLeadingZeros) {
    EXPECT_EQ(formatDateStamp(5, 3, 1994), "5-3-1994");
    EXPECT_EQ(formatDateStamp(21, 12, 1993), "21-12-1993");
    EXPECT_EQ(formatDateStamp(1, 1, 12345), "1-1-12345");
}

// DateStamp reads the clock itself, so its result may match the date taken before or after the
// call. tm_mon counts from 0 and tm_year from 1900, hence the additions.
TEST(DateStampTest, IsToday) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    ASSERT_NE(::localtime_r(&now, &today), nullptr);
    const std::string stamp = tambrilo::DateStamp();
    // Taken again in case the day changed in between.
    const std::time_t later = std::time(nullptr);
    std::tm after{};
    ASSERT_NE(::localtime_r(&later, &after), nullptr);
    EXPECT_TRUE(stamp == formatDateStamp(today.tm_mday, today.tm_mon + 1, today.tm_year + 1900) ||
                stamp == formatDateStamp(after.tm_mday, after.tm_mon + 1, after.tm_year + 1900))
        << stamp;
}

}  // namespace
