#include "settings/config_format.h"

#include <array>
#include <type_traits>
#include <utility>

#include "util/equal_no_case.h"

namespace tambrilo {
namespace {

constexpr char Cr = '\r';
constexpr char Lf = '\n';
constexpr char CtrlZ = '\x1a';
constexpr std::string_view LineEnd = "\r\n";

constexpr std::string_view Header =
    "# Begin of configuration file for and created by Tambrilo 0.99\xe1"
    " on ";
constexpr std::string_view HeaderEnd = ".";
constexpr std::string_view Trailer =
    "# End of configuration file, blank lines are intended for future enhancements.";

constexpr int LineCount = 24;
constexpr int SwapModeLine = 5;
constexpr int DisplayTypeLine = 23;
constexpr int LastLineRead = 23;
// A keyword line is taken up to this many bytes.
constexpr std::size_t KeywordLineLength = 255;

struct Keyword {
    std::string_view text;
    std::uint16_t value;
};

// In the order of comparison; the empty line stands for ALL.
constexpr std::array<Keyword, 7> SwapModeKeywords{{
    {"DISK", SwapDisk},
    {"XMS", SwapXms},
    {"EMS", SwapEms},
    {"", SwapAll},
    {"EXT", SwapExt},
    {"ALL", SwapAll},
    {"NONE", SwapNone},
}};

constexpr std::array<Keyword, 3> DisplayTypeKeywords{{
    {"COLOR", DisplayColor},
    {"MONO", DisplayMono},
    {"LCD", DisplayLcd},
}};

template <std::size_t N>
const Keyword* FindKeyword(const std::array<Keyword, N>& table, std::string_view line) {
    for (const Keyword& keyword : table) {
        if (util::EqualNoCase(keyword.text, line)) {
            return &keyword;
        }
    }
    return nullptr;
}

template <std::size_t N>
std::string_view KeywordFor(const std::array<Keyword, N>& table, std::uint16_t value) {
    for (const Keyword& keyword : table) {
        if (keyword.value == value && !keyword.text.empty()) {
            return keyword.text;
        }
    }
    return {};
}

// The text setting that line `number` is read into and written from, or nullptr.
template <typename SettingsRecord>
auto* TextSettingOfLine(SettingsRecord& settings, int number) {
    using Field =
        std::conditional_t<std::is_const_v<SettingsRecord>, const std::string, std::string>;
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

std::uint16_t SwapModeFromKeyword(std::string_view line) {
    const Keyword* keyword = FindKeyword(SwapModeKeywords, line);
    return keyword != nullptr ? keyword->value : std::uint16_t{SwapNone};
}

std::string_view SwapModeKeyword(std::uint16_t mode) {
    return KeywordFor(SwapModeKeywords, mode);
}

std::uint16_t DisplayTypeFromKeyword(std::string_view line, std::uint16_t modeInForce) {
    const Keyword* keyword = FindKeyword(DisplayTypeKeywords, line);
    return keyword != nullptr ? keyword->value : modeInForce;
}

std::string_view DisplayTypeKeyword(std::uint16_t displayType) {
    return KeywordFor(DisplayTypeKeywords, displayType);
}

SettingsReader::SettingsReader(std::uint16_t detectedMode) {
    // A missing line reads as an empty one.
    settings_.SwapData.SwapMode = SwapModeFromKeyword("");
    settings_.DisplayType = detectedMode;
}

void SettingsReader::Feed(std::string_view bytes) {
    for (const char byte : bytes) {
        if (ended_) {
            return;
        }
        AddByte(byte);
    }
}

void SettingsReader::AddByte(char byte) {
    if (std::exchange(afterCr_, false) && byte == Lf) {
        return;
    }
    if (byte == CtrlZ) {
        EndLine();
        ended_ = true;
    } else if (byte == Cr) {
        EndLine();
        afterCr_ = true;
        ended_ = lineNumber_ > LastLineRead;
    } else if (line_.size() < LineCapacity()) {
        line_.push_back(byte);
    }
}

// One byte more than a setting holds, so that the cut can see whether it
// would split a UTF-8 sequence.
std::size_t SettingsReader::LineCapacity() const {
    if (lineNumber_ == SwapModeLine || lineNumber_ == DisplayTypeLine) {
        return KeywordLineLength;
    }
    return TextSettingOfLine(settings_, lineNumber_) != nullptr ? SettingLength + 1 : 0;
}

void SettingsReader::EndLine() {
    if (std::string* field = TextSettingOfLine(settings_, lineNumber_)) {
        StoreSetting(*field, line_);
    } else if (lineNumber_ == SwapModeLine) {
        settings_.SwapData.SwapMode = SwapModeFromKeyword(line_);
    } else if (lineNumber_ == DisplayTypeLine) {
        settings_.DisplayType = DisplayTypeFromKeyword(line_, settings_.DisplayType);
    }
    line_.clear();
    ++lineNumber_;
}

TSettings SettingsReader::Finish() {
    if (!ended_) {
        EndLine();
        ended_ = true;
    }
    return settings_;
}

TSettings ParseSettings(std::string_view bytes, std::uint16_t detectedMode) {
    SettingsReader reader(detectedMode);
    reader.Feed(bytes);
    return reader.Finish();
}

std::string FormatSettings(const TSettings& settings, std::string_view dateStamp) {
    std::string text;
    for (int number = 1; number <= LineCount; ++number) {
        if (number == 1) {
            text.append(Header).append(dateStamp).append(HeaderEnd);
        } else if (number == 6) {
            text.append(PgpExeNameOrDefault(settings.DirectoryData.PgpExeName));
        } else if (const std::string* field = TextSettingOfLine(settings, number)) {
            text.append(*field);
        } else if (number == SwapModeLine) {
            text.append(SwapModeKeyword(settings.SwapData.SwapMode));
        } else if (number == DisplayTypeLine) {
            text.append(DisplayTypeKeyword(settings.DisplayType));
        } else if (number == LineCount) {
            text.append(Trailer);
        }
        text.append(LineEnd);
    }
    return text;
}

}  // namespace tambrilo
