#include "settings/settings.h"

#include <utility>

#include "util/utf8_prefix.h"

namespace tambrilo {

void StoreSetting(std::string& field, std::string_view value) {
    field.assign(util::Utf8Prefix(value, SettingLength));
}

void StoreEffectiveValue(std::string& field, std::string value) {
    const bool fits = value.size() <= SettingLength &&
                      value.find_first_of(std::string_view("\r\x1a", 2)) == std::string::npos;
    field = fits ? std::move(value) : std::string();
}

}  // namespace tambrilo
