/*
 * Fills settings within kSettingLength in two ways: storeSetting shortens a long value, while
 * storeEffectiveValue keeps it whole or clears the field, as for 80 bytes.
 */
#include "settings/settings.h"

#include <utility>

#include "util/utf8_prefix.h"

namespace tambrilo {

void storeSetting(std::string& field, std::string_view value) {
    field.assign(util::utf8Prefix(value, kSettingLength));
}

void storeEffectiveValue(std::string& field, std::string value) {
    const bool fits = value.size() <= kSettingLength &&
                      value.find_first_of(std::string_view("\r\x1a", 2)) == std::string::npos;
    field = fits ? std::move(value) : std::string();
}

}  // namespace tambrilo
