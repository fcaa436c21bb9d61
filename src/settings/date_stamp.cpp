/*
 * Builds the date text for the configuration file's header, empty when the local time cannot be
 * worked out.
 */
#include "settings/date_stamp.h"

#include <ctime>

namespace tambrilo {

std::string formatDateStamp(int day, int month, int year) {
    return std::to_string(day) + "-" + std::to_string(month) + "-" + std::to_string(year);
}

std::string DateStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) {
        return {};
    }
    // tm_mon counts from 0 and tm_year from 1900: 2 and 94 give 3 and 1994.
    return formatDateStamp(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

}  // namespace tambrilo
