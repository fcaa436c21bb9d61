#include "settings/option_dialog.h"

#include <string_view>
#include <utility>

#include "settings/settings.h"

namespace tambrilo {

void StoreEffectiveValue(std::string& field, std::string value) {
    const bool fits = value.size() <= SettingLength &&
                      value.find_first_of(std::string_view("\r\x1a", 2)) == std::string::npos;
    field = fits ? std::move(value) : std::string();
}

std::optional<ui::DataRecord> ExecuteWithRecord(ui::Application& app, ui::Dialog& dialog,
                                                const ui::DataRecord& record) {
    dialog.setData(record);
    if (app.execView(&dialog) != ui::cmOK) {
        return std::nullopt;
    }
    return dialog.getData();
}

}  // namespace tambrilo
