/*
 * Checks the settings file in both directions: parseSettings and SettingsReader turn bytes into
 * settings, and formatSettings turns settings into 24 lines ended by CR LF. The meaning of a line
 * depends on its number alone, so the helpers build files by line and the tables give the expected
 * fields. The parser tests run each file twice, whole and byte by byte. The round trips at the end
 * join writer and reader, including values that are written as an empty line and come back as a
 * default.
 */
#include "settings/config_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tambrilo;

// No keyword stands for this sum, so a test that gets it back knows the detected mode was left
// alone; the keyword COLOR gives DisplayColor without the added part.
constexpr std::uint16_t kDetected = DisplayColor + DisplayManyRows;  // a 50-row colour screen

// The lines joined, each followed by `end`.
std::string joinLines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line + end;
    }
    return bytes;
}

// A full file whose line `number` (from 1) is `text`; the others as saved by default.
std::string fileWithLine(int number, const std::string& text) {
    // `number` must lie in 1 to 24, as it indexes the 24 entries after subtracting 1. The text is
    // put in last, so it can replace one of the defaults: fileWithLine(5, "xms") overwrites "ALL".
    std::vector<std::string> lines(24);
    lines[0] = "# header";
    lines[1] = "/pgp";
    lines[4] = "ALL";
    lines[5] = "pgp";
    lines[23] = "# trailer";
    lines[static_cast<std::size_t>(number - 1)] = text;
    return joinLines(lines);
}

// What a file gives; a field left out is empty or as for a missing line.
struct Expected {
    Expected(std::string pgp = "", std::string keyring = "", std::string swap = "",
             std::uint16_t mode = SwapAll, std::string exe = "", std::string viewerCmd = "",
             std::uint16_t displayType = kDetected)
        : pgpDir(std::move(pgp)),
          keyringDir(std::move(keyring)),
          swapDir(std::move(swap)),
          swapMode(mode),
          exeName(std::move(exe)),
          viewer(std::move(viewerCmd)),
          display(displayType) {}

    std::string pgpDir, keyringDir, swapDir;
    std::uint16_t swapMode;
    std::string exeName, viewer;
    std::uint16_t display;
};

// Leaves out the two editor commands, which only the format and round-trip tests compare.
void expectSettings(const TSettings& s, const Expected& e) {
    EXPECT_EQ(s.DirectoryData.PgpDir, e.pgpDir);
    EXPECT_EQ(s.DirectoryData.KeyringDir, e.keyringDir);
    EXPECT_EQ(s.SwapData.SwapDir, e.swapDir);
    EXPECT_EQ(s.SwapData.SwapMode, e.swapMode);
    EXPECT_EQ(s.DirectoryData.PgpExeName, e.exeName);
    EXPECT_EQ(s.ExternalProgramData.ViewerCmd, e.viewer);
    EXPECT_EQ(s.DisplayType, e.display);
}

struct ParseCase {
    const char* name;
    std::string bytes;
    Expected expected;
};

inline void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheLinesThatCount) {
    expectSettings(parseSettings(GetParam().bytes, kDetected), GetParam().expected);
}

// Every boundary between two bytes becomes a boundary between two feed calls, so the reader has to
// remember a CR that may be followed by LF, a half-read UTF-8 sequence and the line number from
// one call to the next.
TEST_P(ParseTest, ReadsTheSameByteByByte) {
    SettingsReader reader(kDetected);
    for (const char byte : GetParam().bytes) {
        reader.feed(std::string_view(&byte, 1));
    }
    expectSettings(reader.finish(), GetParam().expected);
}

const std::string kA79(79, 'a');
const std::string kA78(78, 'a');
// A NUL inside a plain literal would end it when converted to std::string, so it is added as a
// string of its own.
const std::string kNul(1, '\0');

std::string thousandLines() {
    std::vector<std::string> lines(1000, "junk");
    lines[1] = "/pgp";
    lines[4] = "EMS";
    lines[22] = "lcd";
    lines[30] = "\x1a";
    return joinLines(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ParseTest,
    testing::Values(
        ParseCase{"Empty", "", {}}, ParseCase{"HeaderOnly", "# header\r\n", {}},
        ParseCase{"LoneLfIsNoLineEnd", joinLines({"# header", "/pgp", "", "", "XMS"}, "\n"), {}},
        ParseCase{"CrOnly",
                  joinLines({"h", "/pgp", "/keys", "/swap", "DISK", "gpg"}, "\r"),
                  {"/pgp", "/keys", "/swap", SwapDisk, "gpg"}},
        ParseCase{"CrCrLfIsTwoLines",
                  joinLines({"h", "", "/keys"}, "\r\r\n"),
                  {"", "", "", SwapNone, ""}},  // "/keys" lands on line 5: no keyword
        ParseCase{"LfInsideALine", "h\r\n/p\ngp\r\n\n/keys\r\n", {"/p\ngp", "\n/keys"}},
        ParseCase{"CtrlZInLine3", "h\r\n/pgp\r\n/ke\x1ays\r\n/swap\r\nXMS\r\n", {"/pgp", "/ke"}},
        ParseCase{"CtrlZAfterCr", "h\r\n/pgp\r\x1a\n/keys\r\n", {"/pgp"}},
        ParseCase{"NoFinalLineEnd", "h\r\n/pgp\r\n/keys", {"/pgp", "/keys"}},
        ParseCase{"NulKept", "h\r\n/p" + kNul + "gp\r\n", {"/p" + kNul + "gp"}},
        ParseCase{"Line2Of100",
                  "h\r\n" + std::string(100, 'p') + "\r\n/keys\r\n",
                  {std::string(79, 'p'), "/keys"}},
        ParseCase{"Line2OfAMegabyte",
                  "h\r\n" + std::string(1 << 20, 'p') + "\r\n/keys\r\n",
                  {std::string(79, 'p'), "/keys"}},
        ParseCase{
            "SplitSequenceLeftOut", "h\r\n" + kA78 + "\xc3\xa9z\r\n" + kA79 + "\r\n", {kA78, kA79}},
        ParseCase{"ThousandLines",
                  thousandLines(),
                  {"/pgp", "junk", "junk", SwapEms, "junk", "junk", DisplayLcd}},
        ParseCase{"LongKeywordLine",
                  fileWithLine(5, "XMS" + std::string(300, ' ')),
                  {"/pgp", "", "", SwapNone, "pgp"}},
        ParseCase{"Line24NotRead", fileWithLine(24, "MONO\x1a"), {"/pgp", "", "", SwapAll, "pgp"}},
        ParseCase{"Binary",
                  std::string("\xff\x00\r\n\x80\x1b[2J\r\n", 11) + "\x1a" + "\r\n/x",
                  {std::string("\x80\x1b[2J", 5)}}),
    [](const testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

struct KeywordCase {
    std::string line;
    std::uint16_t value;
};

inline void PrintTo(const KeywordCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.line) << ", " << testing::PrintToString(c.value);
}

class SwapModeLineTest : public testing::TestWithParam<KeywordCase> {};

TEST_P(SwapModeLineTest, MapsTheWholeLine) {
    EXPECT_EQ(parseSettings(fileWithLine(5, GetParam().line), kDetected).SwapData.SwapMode,
              GetParam().value);
}

// An empty line means SwapAll, but anything unknown means SwapNone. Spaces are not trimmed, and
// the LF in "XMS\n" belongs to the line because CR LF follows it.
INSTANTIATE_TEST_SUITE_P(
    Keywords, SwapModeLineTest,
    testing::Values(KeywordCase{"DISK", SwapDisk}, KeywordCase{"xms", SwapXms},
                    KeywordCase{"Ems", SwapEms}, KeywordCase{"ext", SwapExt},
                    KeywordCase{"ALL", SwapAll}, KeywordCase{"", SwapAll},
                    KeywordCase{"none", SwapNone}, KeywordCase{" XMS", SwapNone},
                    KeywordCase{"XMS ", SwapNone}, KeywordCase{"SWAP", SwapNone},
                    KeywordCase{"XMS\n", SwapNone}, KeywordCase{"XM", SwapNone}));

class DisplayLineTest : public testing::TestWithParam<KeywordCase> {};

// Differs from the swap line in that an unknown word changes nothing: the detected mode passed in
// stays.
TEST_P(DisplayLineTest, SetsTheModeOrLeavesTheDetectedOne) {
    EXPECT_EQ(parseSettings(fileWithLine(23, GetParam().line), kDetected).DisplayType,
              GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, DisplayLineTest,
    testing::Values(KeywordCase{"COLOR", DisplayColor}, KeywordCase{"mono", DisplayMono},
                    KeywordCase{"Lcd", DisplayLcd}, KeywordCase{"COLOUR", kDetected},
                    KeywordCase{"", kDetected}, KeywordCase{" MONO", kDetected}));

// The message editor command is 5 + 74 = 79 bytes long, the most a setting holds, so a limit one
// byte too low would show.
TSettings sample() {
    TSettings s;
    s.DirectoryData = {"/opt/pgp", "", "pgp2"};
    s.SwapData = {SwapNone, "/var/tmp/"};
    s.ExternalProgramData = {"less", "vi -n", "mutt " + std::string(74, 'x')};
    s.DisplayType = DisplayMono;
    return s;
}

// Splits at the CR LF pair alone, so a stray CR or LF stays visible in its line. Text after the
// last pair is not returned but fails the check: "a\r\n\r\n" gives "a" and "" and leaves start at
// 5, the size of the text.
std::vector<std::string> splitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the last line ends in CR LF";
    return lines;
}

TEST(FormatTest, WritesTheTwentyFourLines) {
    const std::vector<std::string> lines = splitCrLf(formatSettings(sample(), "21-12-1993"));
    // Asserted rather than expected, since the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(lines.size(), 24U);
    EXPECT_EQ(lines[0],
              "# Begin of configuration file for and created by Tambrilo 0.99\xe1 on 21-12-1993.");
    EXPECT_EQ(lines[1], "/opt/pgp");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "/var/tmp/");
    EXPECT_EQ(lines[4], "NONE");
    EXPECT_EQ(lines[5], "pgp2");
    EXPECT_EQ(lines[10], "less");
    EXPECT_EQ(lines[11], "vi -n");
    EXPECT_EQ(lines[12], sample().ExternalProgramData.MessageEditorCmd);
    EXPECT_EQ(lines[22], "MONO");
    EXPECT_EQ(lines[23],
              "# End of configuration file, blank lines are intended for future enhancements.");
    // The thirteen lines with no setting must still be written, or the later ones would move to
    // other numbers and be read as something else.
    for (const std::size_t reserved : {6, 7, 8, 9, 13, 14, 15, 16, 17, 18, 19, 20, 21}) {
        EXPECT_EQ(lines[reserved], "") << "line " << reserved + 1;
    }
}

struct FormatCase {
    std::uint16_t swapMode;
    std::uint16_t display;
    std::string exeName;
    std::string line5, line6, line23;
};

inline void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.swapMode) << ", " << testing::PrintToString(c.display) << ", "
         << testing::PrintToString(c.exeName) << ", " << testing::PrintToString(c.line23);
}

class FormatLineTest : public testing::TestWithParam<FormatCase> {};

// An empty program name is written as the default "pgp", so the file names the program actually
// used; a single space is not empty and is written as it is.
TEST_P(FormatLineTest, WritesKeywordsAndTheEffectiveName) {
    TSettings s;
    s.SwapData.SwapMode = GetParam().swapMode;
    s.DisplayType = GetParam().display;
    s.DirectoryData.PgpExeName = GetParam().exeName;
    const std::vector<std::string> lines = splitCrLf(formatSettings(s, "1-1-2000"));
    ASSERT_EQ(lines.size(), 24U);
    EXPECT_EQ(lines[4], GetParam().line5);
    EXPECT_EQ(lines[5], GetParam().line6);
    EXPECT_EQ(lines[22], GetParam().line23);
}

INSTANTIATE_TEST_SUITE_P(Lines, FormatLineTest,
                         testing::Values(FormatCase{SwapDisk, DisplayColor, "", "DISK", "pgp",
                                                    "COLOR"},
                                         FormatCase{SwapExt, DisplayLcd, " ", "EXT", " ", "LCD"},
                                         FormatCase{SwapAll, kDetected, "x", "ALL", "x", ""},
                                         FormatCase{9, 0x107, "x", "", "x", ""}));

TEST(RoundTripTest, ReadsBackWhatWasWritten) {
    TSettings saved = sample();
    // Six awkward bytes and 73 letters make exactly 79. LF, NUL and invalid UTF-8 must survive; CR
    // and Ctrl-Z are absent because the reader gives them a meaning.
    saved.DirectoryData.KeyringDir = std::string("/k\n\0\xe1\xff", 6) + std::string(73, 'k');
    saved.SwapData.SwapMode = SwapExt;
    // The detected mode passed here differs from the saved DisplayMono, so the right result can
    // only come from the file.
    const TSettings read = parseSettings(formatSettings(saved, "5-3-1994"), kDetected);
    EXPECT_EQ(read.DirectoryData.PgpDir, saved.DirectoryData.PgpDir);
    EXPECT_EQ(read.DirectoryData.KeyringDir, saved.DirectoryData.KeyringDir);
    EXPECT_EQ(read.DirectoryData.PgpExeName, saved.DirectoryData.PgpExeName);
    EXPECT_EQ(read.SwapData.SwapMode, saved.SwapData.SwapMode);
    EXPECT_EQ(read.SwapData.SwapDir, saved.SwapData.SwapDir);
    EXPECT_EQ(read.ExternalProgramData.ViewerCmd, saved.ExternalProgramData.ViewerCmd);
    EXPECT_EQ(read.ExternalProgramData.EditorCmd, saved.ExternalProgramData.EditorCmd);
    EXPECT_EQ(read.ExternalProgramData.MessageEditorCmd,
              saved.ExternalProgramData.MessageEditorCmd);
    EXPECT_EQ(read.DisplayType, saved.DisplayType);
}

// The display mode is not saved, so reading yields the DisplayMono passed in, not the kDetected
// that was set. The name comes back as "pgp" because the writer put it there.
TEST(RoundTripTest, EmptyNameAndModeWithoutKeywordComeBackAsDefaults) {
    TSettings saved;
    saved.DisplayType = kDetected;
    const TSettings read = parseSettings(formatSettings(saved, "5-3-1994"), DisplayMono);
    EXPECT_EQ(read.DirectoryData.PgpExeName, "pgp");
    EXPECT_EQ(read.DisplayType, DisplayMono);
}

}  // namespace
