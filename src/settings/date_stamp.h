#pragma once

#include <string>

namespace tambrilo {

// Today's local date as day-month-year in decimal without leading zeros,
// the year with all its digits: 5-3-1994, 21-12-1993.
std::string DateStamp();

// The same text for a given date.
std::string formatDateStamp(int day, int month, int year);

}  // namespace tambrilo
