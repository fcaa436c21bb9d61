/*
 * Turns the bytes of a configuration file into settings and back. On reading, feed passes each
 * byte to addByte, which gathers a line and lets endLine store it in the setting its number stands
 * for. On writing, formatSettings walks the same line numbers. Both directions ask
 * textSettingOfLine where a text belongs, so they cannot disagree about its place. A line has no
 * name in the file: its position alone gives it meaning, so dropping or adding one shifts every
 * setting after it.
 */
#include "settings/config_format.h"

#include <array>
#include <type_traits>
#include <utility>

#include "util/equal_no_case.h"

namespace tambrilo {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';
constexpr std::string_view kLineEnd = "\r\n";

constexpr std::string_view kHeader =
    "# Begin of configuration file for and created by Tambrilo 0.99\xe1"
    " on ";
constexpr std::string_view kHeaderEnd = ".";
constexpr std::string_view kTrailer =
    "# End of configuration file, blank lines are intended for future enhancements.";

constexpr int kLineCount = 24;
constexpr int kSwapModeLine = 5;
constexpr int kDisplayTypeLine = 23;
constexpr int kLastLineRead = 23;
// A keyword line is taken up to this many bytes.
constexpr std::size_t kKeywordLineLength = 255;

// A word of the file and the value it stands for. Two words may share a value, as "" and ALL do
// for SwapAll.
struct Keyword {
    std::string_view text;
    std::uint16_t value;
};

// In the order of comparison; the empty line stands for ALL.
constexpr std::array<Keyword, 7> kSwapModeKeywords{{
    {"DISK", SwapDisk},
    {"XMS", SwapXms},
    {"EMS", SwapEms},
    {"", SwapAll},
    {"EXT", SwapExt},
    {"ALL", SwapAll},
    {"NONE", SwapNone},
}};

constexpr std::array<Keyword, 3> kDisplayTypeKeywords{{
    {"COLOR", DisplayColor},
    {"MONO", DisplayMono},
    {"LCD", DisplayLcd},
}};

template <std::size_t N>
const Keyword* findKeyword(const std::array<Keyword, N>& table, std::string_view line) {
    // The first match wins, and a line must equal the whole keyword: "disk" matches DISK, "DISK "
    // with a blank does not.
    for (const Keyword& keyword : table) {
        if (util::EqualNoCase(keyword.text, line)) {
            return &keyword;
        }
    }
    return nullptr;
}

template <std::size_t N>
std::string_view keywordFor(const std::array<Keyword, N>& table, std::uint16_t value) {
    for (const Keyword& keyword : table) {
        // The empty keyword is for reading only. Without this test SwapAll would meet it before
        // ALL and be written as a blank line.
        if (keyword.value == value && !keyword.text.empty()) {
            return keyword.text;
        }
    }
    return {};
}

// The text setting that line `number` is read into and written from, or nullptr.
template <typename SettingsRecord>
auto* textSettingOfLine(SettingsRecord& settings, int number) {
    using Field =
        std::conditional_t<std::is_const_v<SettingsRecord>, const std::string, std::string>;
    // The pointer is to const when the record is, so formatSettings and lineCapacity can only
    // look, while endLine can store through it.
    Field* field = nullptr;
    switch (number) {
        case 2:
            field = &settings.DirectoryData.PgpDir;
            break;
        case 3:
            field = &settings.DirectoryData.KeyringDir;
            break;
        case 4:
            field = &settings.SwapData.SwapDir;
            break;
        case 6:
            field = &settings.DirectoryData.PgpExeName;
            break;
        case 11:
            field = &settings.ExternalProgramData.ViewerCmd;
            break;
        case 12:
            field = &settings.ExternalProgramData.EditorCmd;
            break;
        case 13:
            field = &settings.ExternalProgramData.MessageEditorCmd;
            break;
        default:
            break;
    }
    return field;
}

}  // namespace

std::uint16_t swapModeFromKeyword(std::string_view line) {
    const Keyword* keyword = findKeyword(kSwapModeKeywords, line);
    return keyword != nullptr ? keyword->value : std::uint16_t{SwapNone};
}

std::string_view swapModeKeyword(std::uint16_t mode) {
    return keywordFor(kSwapModeKeywords, mode);
}

std::uint16_t displayTypeFromKeyword(std::string_view line, std::uint16_t modeInForce) {
    const Keyword* keyword = findKeyword(kDisplayTypeKeywords, line);
    return keyword != nullptr ? keyword->value : modeInForce;
}

std::string_view displayTypeKeyword(std::uint16_t displayType) {
    return keywordFor(kDisplayTypeKeywords, displayType);
}

SettingsReader::SettingsReader(std::uint16_t detectedMode) {
    // A missing line reads as an empty one.
    settings_.SwapData.SwapMode = swapModeFromKeyword("");
    settings_.DisplayType = detectedMode;
}

void SettingsReader::feed(std::string_view bytes) {
    for (const char byte : bytes) {
        // Checked before each byte, since the end may come in the middle of a chunk; the rest of
        // that chunk is dropped.
        if (ended_) {
            return;
        }
        addByte(byte);
    }
}

void SettingsReader::addByte(char byte) {
    // The exchange clears the flag on every byte, so only an LF directly after a CR is swallowed.
    // As the flag is a member, this also works when a chunk ends between the two. An LF elsewhere
    // is an ordinary byte of its line.
    if (std::exchange(afterCr_, false) && byte == kLf) {
        return;
    }
    if (byte == kCtrlZ) {
        // What stands before Ctrl-Z on the same line still counts, so the line is closed before
        // reading stops.
        endLine();
        ended_ = true;
    } else if (byte == kCr) {
        endLine();
        afterCr_ = true;
        ended_ = lineNumber_ > kLastLineRead;
    } else if (line_.size() < lineCapacity()) {
        // Bytes beyond the capacity are dropped until the line ends, so a very long line cannot
        // make the buffer grow.
        line_.push_back(byte);
    }
}

// One byte more than a setting holds, so that the cut can see whether it
// would split a UTF-8 sequence.
std::size_t SettingsReader::lineCapacity() const {
    if (lineNumber_ == kSwapModeLine || lineNumber_ == kDisplayTypeLine) {
        return kKeywordLineLength;
    }
    // Zero for a line without a setting, such as 1 or 7: none of its bytes are kept, but its end
    // is still counted.
    return textSettingOfLine(settings_, lineNumber_) != nullptr ? kSettingLength + 1 : 0;
}

void SettingsReader::endLine() {
    if (std::string* field = textSettingOfLine(settings_, lineNumber_)) {
        storeSetting(*field, line_);
    } else if (lineNumber_ == kSwapModeLine) {
        settings_.SwapData.SwapMode = swapModeFromKeyword(line_);
    } else if (lineNumber_ == kDisplayTypeLine) {
        // The current value goes in as the fallback, so an unknown word leaves the detected mode
        // in place.
        settings_.DisplayType = displayTypeFromKeyword(line_, settings_.DisplayType);
    }
    line_.clear();
    // Lines that store nothing are counted too, otherwise the next one would land in the wrong
    // setting.
    ++lineNumber_;
}

TSettings SettingsReader::finish() {
    if (!ended_) {
        endLine();
        ended_ = true;
    }
    return settings_;
}

TSettings parseSettings(std::string_view bytes, std::uint16_t detectedMode) {
    SettingsReader reader(detectedMode);
    reader.feed(bytes);
    return reader.finish();
}

std::string formatSettings(const TSettings& settings, std::string_view dateStamp) {
    std::string text;
    for (int number = 1; number <= kLineCount; ++number) {
        if (number == 1) {
            text.append(kHeader).append(dateStamp).append(kHeaderEnd);
        } else if (number == 6) {
            text.append(pgpExeNameOrDefault(settings.DirectoryData.PgpExeName));
        } else if (const std::string* field = textSettingOfLine(settings, number)) {
            text.append(*field);
        } else if (number == kSwapModeLine) {
            text.append(swapModeKeyword(settings.SwapData.SwapMode));
        } else if (number == kDisplayTypeLine) {
            text.append(displayTypeKeyword(settings.DisplayType));
        } else if (number == kLineCount) {
            text.append(kTrailer);
        }
        text.append(kLineEnd);
    }
    return text;
}

}  // namespace tambrilo
