// Fuzz target for the configuration file reader: any bytes must give settings
// within their limits, the same whichever way the bytes arrive, and settings
// that survive being written and read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/config_format.h"

namespace {

using namespace tambrilo;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool fits(const std::string& field) {
    return field.size() <= kSettingLength;
}

bool sameSettings(const TSettings& a, const TSettings& b) {
    return a.DirectoryData.PgpDir == b.DirectoryData.PgpDir &&
           a.DirectoryData.KeyringDir == b.DirectoryData.KeyringDir &&
           a.DirectoryData.PgpExeName == b.DirectoryData.PgpExeName &&
           a.SwapData.SwapMode == b.SwapData.SwapMode && a.SwapData.SwapDir == b.SwapData.SwapDir &&
           a.ExternalProgramData.ViewerCmd == b.ExternalProgramData.ViewerCmd &&
           a.ExternalProgramData.EditorCmd == b.ExternalProgramData.EditorCmd &&
           a.ExternalProgramData.MessageEditorCmd == b.ExternalProgramData.MessageEditorCmd &&
           a.DisplayType == b.DisplayType;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte, if any, picks the detected mode and where the bytes are split.
    const std::uint16_t detected = size > 0 && (data[0] & 1) ? DisplayMono : DisplayColor + 0x100;
    const TSettings read = parseSettings(bytes, detected);

    for (const std::string* field :
         {&read.DirectoryData.PgpDir, &read.DirectoryData.KeyringDir,
          &read.DirectoryData.PgpExeName, &read.SwapData.SwapDir,
          &read.ExternalProgramData.ViewerCmd, &read.ExternalProgramData.EditorCmd,
          &read.ExternalProgramData.MessageEditorCmd}) {
        check(fits(*field));
    }
    check(read.SwapData.SwapMode <= SwapNone);
    check(read.DisplayType == detected || read.DisplayType == DisplayColor ||
          read.DisplayType == DisplayMono || read.DisplayType == DisplayLcd);

    const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
    SettingsReader reader(detected);
    reader.feed(bytes.substr(0, split));
    reader.feed(bytes.substr(split));
    check(sameSettings(reader.finish(), read));

    // Written and read again, the settings stay; only an empty name becomes the default.
    TSettings expected = read;
    expected.DirectoryData.PgpExeName =
        std::string(pgpExeNameOrDefault(read.DirectoryData.PgpExeName));
    check(sameSettings(parseSettings(formatSettings(read, "1-1-2000"), detected), expected));
    return 0;
}
