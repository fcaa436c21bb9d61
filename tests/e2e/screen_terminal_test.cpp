#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_session.h"

// What only a real terminal shows: the scheme on terminals without colours,
// wide and combining characters in their cells, the escape-key delay.
namespace {

using harness::Key;

class ScreenTerminal : public e2e::ShellSession {
  protected:
    // The shell with the double as PGP and the colour scheme in its
    // configuration file, on `term` with the extra environment.
    void startOn(const std::string& termName, std::vector<std::string> extraEnv = {}) {
        configureDouble();
        harness::Options options;
        options.term = termName;
        options.env = std::move(extraEnv);
        launch(options);
        ASSERT_TRUE(waitForShell());
    }
    // The column where `text` starts in row `y` (counted in cells), or -1.
    int columnOf(int y, const std::string& text, int from = 0) const {
        for (int x = from; x < term->cols(); ++x) {
            std::string shown;
            for (int at = x; at < term->cols() && shown.size() < text.size(); ++at) {
                shown += term->cell(at, y).text;
            }
            if (shown.rfind(text, 0) == 0) {
                return x;
            }
        }
        return -1;
    }
    int rowOf(const std::string& text) const {
        for (int y = 0; y < term->rows(); ++y) {
            if (term->row(y).find(text) != std::string::npos) {
                return y;
            }
        }
        return -1;
    }
};

struct NoColourCase {
    const char* name;
    const char* term;
    std::vector<std::string> env;
};

inline void PrintTo(const NoColourCase& c, std::ostream* out) {
    *out << c.name;
}

class NoColours : public ScreenTerminal, public testing::WithParamInterface<NoColourCase> {};

// The configuration file asks for colours; the terminal shows none (or the
// user wants none): selection, focus and hot letters show by attributes.
TEST_P(NoColours, FallBackToTheMonochromeSchemeWithEverythingVisible) {
    startOn(GetParam().term, GetParam().env);
    for (int y = 0; y < term->rows(); ++y) {
        for (int x = 0; x < term->cols(); ++x) {
            ASSERT_EQ(term->attribute(x, y) & 0x70, 0)
                << "a background colour at " << x << "," << y << "\n"
                << term->dump();
        }
    }
    const int menuX = 70;
    EXPECT_TRUE(term->cell(menuX, 0).reverse) << "the menu bar stands out";
    const int file = columnOf(0, "File");
    ASSERT_GE(file, 0);
    EXPECT_TRUE(term->cell(file, 0).underline) << "hot letter F";
    EXPECT_FALSE(term->cell(file + 1, 0).underline);

    term->alt('f');
    ASSERT_TRUE(term->waitForText("Change dir"));
    const int select = rowOf("Select...");
    const int change = rowOf("Change dir");
    const int x = columnOf(select, "Select...") + 2;
    EXPECT_NE(term->cell(x, select).reverse, term->cell(x, change).reverse)
        << "the highlighted item differs from the others\n"
        << term->dump();
    term->press(Key::Esc);
    ASSERT_TRUE(term->waitForTextGone("Change dir"));
    quit();
}

INSTANTIATE_TEST_SUITE_P(Table, NoColours,
                         testing::Values(NoColourCase{"Vt100", "vt100", {}},
                                         NoColourCase{
                                             "NoColorSet", "xterm-256color", {"NO_COLOR=1"}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ScreenTerminal, AnEmptyNoColorKeepsTheColours) {
    startOn("xterm-256color", {"NO_COLOR="});
    EXPECT_EQ(term->attribute(40, 12), 0x17) << term->dump();
    quit();
}

// 文件.txt takes eight cells and café spelt with a combining accent four
// letters' cells; the frame after them stays where it belongs.
TEST_F(ScreenTerminal, WideAndCombiningNamesAreDrawnInTheirCells) {
    dir.write("文件.txt", "x");
    dir.write("cafe\u0301.txt", "x");
    startOn("xterm-256color");
    term->alt('s');
    ASSERT_TRUE(term->waitForText("文件.txt")) << term->dump();
    ASSERT_TRUE(term->waitForText("cafe\u0301.txt"));
    const int y = rowOf("文件.txt");
    const int x = columnOf(y, "文");
    ASSERT_GE(x, 0);
    EXPECT_EQ(term->cell(x, y).width, 2);
    EXPECT_EQ(term->cell(x + 2, y).text, "件");
    EXPECT_EQ(term->cell(x + 2, y).width, 2);
    EXPECT_EQ(term->cell(x + 4, y).text, ".");
    const int cy = rowOf("cafe\u0301.txt");
    const int cx = columnOf(cy, "caf");
    EXPECT_EQ(term->cell(cx + 3, cy).text, "e\u0301");
    EXPECT_EQ(term->cell(cx + 3, cy).width, 1);
    EXPECT_EQ(term->cell(cx + 4, cy).text, ".");
    // The dialog's right frame stands in one column on every row of the list.
    const int right = columnOf(y - 1, "║", x);
    ASSERT_GT(right, x);
    for (const int row : {y, cy}) {
        EXPECT_EQ(columnOf(row, "║", x), right) << term->dump();
    }
    term->press(Key::Esc);
    ASSERT_TRUE(term->waitForTextGone("File Selection"));
    quit();
}

struct EscDelayCase {
    const char* name;
    std::vector<std::string> env;
    bool altX;  // Esc and x, 300 ms apart, make Alt-X
};

inline void PrintTo(const EscDelayCase& c, std::ostream* out) {
    *out << c.name;
}

class EscDelays : public ScreenTerminal, public testing::WithParamInterface<EscDelayCase> {};

TEST_P(EscDelays, DecideWhetherALateKeyJoinsTheEsc) {
    startOn("xterm-256color", GetParam().env);
    term->send("\x1b");
    term->pump(300);
    term->type("x");
    if (GetParam().altX) {
        ASSERT_TRUE(term->waitForExit()) << term->dump();
        EXPECT_TRUE(term->exitedWith(0));
        expectRestored();
        return;
    }
    term->pump(300);
    EXPECT_TRUE(term->running()) << "a lone Esc, then x";
    quit();
}

INSTANTIATE_TEST_SUITE_P(Table, EscDelays,
                         testing::Values(EscDelayCase{"ShortByDefault", {}, false},
                                         EscDelayCase{"Long", {"ESCDELAY=2000"}, true},
                                         EscDelayCase{"NotANumber", {"ESCDELAY=long"}, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ScreenTerminal, TheStatusLineShowsTheKeyringDirectory) {
    startOn("xterm-256color");
    const std::string row = term->row(24);
    // HOME is the test's directory, which holds keys/.
    const std::string words = "PGP 2 keyrings in ~/keys";
    ASSERT_GE(row.size(), words.size()) << term->dump();
    EXPECT_EQ(row.substr(row.size() - words.size()), words) << term->dump();
    quit();
}

}  // namespace
