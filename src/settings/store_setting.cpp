#include "settings/settings.h"
#include "util/utf8_prefix.h"

namespace tambrilo {

void StoreSetting(std::string& field, std::string_view value) {
    field.assign(util::Utf8Prefix(value, SettingLength));
}

}  // namespace tambrilo
