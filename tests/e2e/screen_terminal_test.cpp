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
    void StartOn(const std::string& term, std::vector<std::string> env = {}) {
        ConfigureDouble();
        harness::Options options;
        options.term = term;
        options.env = std::move(env);
        Launch(options);
        ASSERT_TRUE(WaitForShell());
    }
    // The column where `text` starts in row `y` (counted in cells), or -1.
    int ColumnOf(int y, const std::string& text, int from = 0) const {
        for (int x = from; x < term_->cols(); ++x) {
            std::string shown;
            for (int at = x; at < term_->cols() && shown.size() < text.size(); ++at)
                shown += term_->cell(at, y).text;
            if (shown.rfind(text, 0) == 0)
                return x;
        }
        return -1;
    }
    int RowOf(const std::string& text) const {
        for (int y = 0; y < term_->rows(); ++y)
            if (term_->row(y).find(text) != std::string::npos)
                return y;
        return -1;
    }
};

struct NoColourCase {
    const char* name;
    const char* term;
    std::vector<std::string> env;
};

class NoColours : public ScreenTerminal, public testing::WithParamInterface<NoColourCase> {};

// The configuration file asks for colours; the terminal shows none (or the
// user wants none): selection, focus and hot letters show by attributes.
TEST_P(NoColours, FallBackToTheMonochromeSchemeWithEverythingVisible) {
    StartOn(GetParam().term, GetParam().env);
    for (int y = 0; y < term_->rows(); ++y)
        for (int x = 0; x < term_->cols(); ++x)
            ASSERT_EQ(term_->attribute(x, y) & 0x70, 0)
                << "a background colour at " << x << "," << y << "\n"
                << term_->dump();
    const int menuX = 70;
    EXPECT_TRUE(term_->cell(menuX, 0).reverse) << "the menu bar stands out";
    const int file = ColumnOf(0, "File");
    ASSERT_GE(file, 0);
    EXPECT_TRUE(term_->cell(file, 0).underline) << "hot letter F";
    EXPECT_FALSE(term_->cell(file + 1, 0).underline);

    term_->alt('f');
    ASSERT_TRUE(term_->waitForText("Change dir"));
    const int select = RowOf("Select...");
    const int change = RowOf("Change dir");
    const int x = ColumnOf(select, "Select...") + 2;
    EXPECT_NE(term_->cell(x, select).reverse, term_->cell(x, change).reverse)
        << "the highlighted item differs from the others\n"
        << term_->dump();
    term_->press(Key::Esc);
    ASSERT_TRUE(term_->waitForTextGone("Change dir"));
    Quit();
}

INSTANTIATE_TEST_SUITE_P(Table, NoColours,
                         testing::Values(NoColourCase{"Vt100", "vt100", {}},
                                         NoColourCase{
                                             "NoColorSet", "xterm-256color", {"NO_COLOR=1"}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ScreenTerminal, AnEmptyNoColorKeepsTheColours) {
    StartOn("xterm-256color", {"NO_COLOR="});
    EXPECT_EQ(term_->attribute(40, 12), 0x17) << term_->dump();
    Quit();
}

// 文件.txt takes eight cells and café spelt with a combining accent four
// letters' cells; the frame after them stays where it belongs.
TEST_F(ScreenTerminal, WideAndCombiningNamesAreDrawnInTheirCells) {
    dir_.write("文件.txt", "x");
    dir_.write("cafe\u0301.txt", "x");
    StartOn("xterm-256color");
    term_->alt('s');
    ASSERT_TRUE(term_->waitForText("文件.txt")) << term_->dump();
    ASSERT_TRUE(term_->waitForText("cafe\u0301.txt"));
    const int y = RowOf("文件.txt");
    const int x = ColumnOf(y, "文");
    ASSERT_GE(x, 0);
    EXPECT_EQ(term_->cell(x, y).width, 2);
    EXPECT_EQ(term_->cell(x + 2, y).text, "件");
    EXPECT_EQ(term_->cell(x + 2, y).width, 2);
    EXPECT_EQ(term_->cell(x + 4, y).text, ".");
    const int cy = RowOf("cafe\u0301.txt");
    const int cx = ColumnOf(cy, "caf");
    EXPECT_EQ(term_->cell(cx + 3, cy).text, "e\u0301");
    EXPECT_EQ(term_->cell(cx + 3, cy).width, 1);
    EXPECT_EQ(term_->cell(cx + 4, cy).text, ".");
    // The dialog's right frame stands in one column on every row of the list.
    const int right = ColumnOf(y - 1, "║", x);
    ASSERT_GT(right, x);
    for (const int row : {y, cy})
        EXPECT_EQ(ColumnOf(row, "║", x), right) << term_->dump();
    term_->press(Key::Esc);
    ASSERT_TRUE(term_->waitForTextGone("File Selection"));
    Quit();
}

struct EscDelayCase {
    const char* name;
    std::vector<std::string> env;
    bool altX;  // Esc and x, 300 ms apart, make Alt-X
};

class EscDelays : public ScreenTerminal, public testing::WithParamInterface<EscDelayCase> {};

TEST_P(EscDelays, DecideWhetherALateKeyJoinsTheEsc) {
    StartOn("xterm-256color", GetParam().env);
    term_->send("\x1b");
    term_->pump(300);
    term_->type("x");
    if (GetParam().altX) {
        ASSERT_TRUE(term_->waitForExit()) << term_->dump();
        EXPECT_TRUE(term_->exitedWith(0));
        ExpectRestored();
        return;
    }
    term_->pump(300);
    EXPECT_TRUE(term_->running()) << "a lone Esc, then x";
    Quit();
}

INSTANTIATE_TEST_SUITE_P(Table, EscDelays,
                         testing::Values(EscDelayCase{"ShortByDefault", {}, false},
                                         EscDelayCase{"Long", {"ESCDELAY=2000"}, true},
                                         EscDelayCase{"NotANumber", {"ESCDELAY=long"}, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ScreenTerminal, TheStatusLineShowsTheKeyringDirectory) {
    StartOn("xterm-256color");
    const std::string row = term_->row(24);
    const std::string dir = KeyDir();
    const std::string tail = dir.substr(dir.size() > 20 ? dir.size() - 20 : 0);
    EXPECT_EQ(row.substr(row.size() - tail.size()), tail) << term_->dump();
    Quit();
}

}  // namespace
