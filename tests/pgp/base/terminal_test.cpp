#include "pgp/base/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>

namespace {

// Text from outside with a title change, a screen clear and a C1 CSI in it.
const std::string kHostile =
    "Mallory \x1b]0;PWNED\x07\x1b[2J\xc2\x9b"
    "2J";
const std::string kHostileShown =
    "Mallory \xe2\x90\x9b]0;PWNED\xe2\x90\x87\xe2\x90\x9b[2J\xef\xbf\xbd"
    "2J";

::testing::AssertionResult nothingRaw(const std::string& shown) {
    for (const char* raw : {"\x1b]", "\x1b[2J", "\xc2\x9b", "\x07"}) {
        if (shown.find(raw) != std::string::npos) {
            return ::testing::AssertionFailure() << "raw control sequence in: " << shown;
        }
    }
    return ::testing::AssertionSuccess();
}

// A pseudo-terminal: the test types on the master side, the Terminal under
// test uses the slave side as its /dev/tty.
class Pty {
  public:
    explicit Pty(unsigned short rows = 24) {
        winsize size{rows, 80, 0, 0};
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty";
        }
    }
    ~Pty() {
        closeMaster();
        ::close(slave_);
    }
    int slave() const { return slave_; }
    void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
    // Reads what was shown until `text` appears (true) or nothing comes for a while.
    bool waitFor(const std::string& text) {
        while (shown_.find(text) == std::string::npos) {
            pollfd p{master_, POLLIN, 0};
            char buffer[4096];
            ssize_t n = ::poll(&p, 1, 10000) > 0 ? ::read(master_, buffer, sizeof buffer) : -1;
            if (n <= 0) {
                return false;
            }
            shown_.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    // Everything shown so far, after what is still to be read.
    const std::string& shown() {
        pollfd p{master_, POLLIN, 0};
        char buffer[4096];
        ssize_t n;
        while (::poll(&p, 1, 50) > 0 && (n = ::read(master_, buffer, sizeof buffer)) > 0) {
            shown_.append(buffer, static_cast<size_t>(n));
        }
        return shown_;
    }
    void closeMaster() {
        if (master_ >= 0) {
            ::close(master_);
        }
        master_ = -1;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string shown_;
};

TEST(TerminalQuestions, ShowOutsideTextVisiblyAndTrimTheAnswer) {
    struct Case {
        std::string typed;
        bool yes;
    } cases[] = {
        {"y\n", true},  {" y\n", true}, {"Y \n", true},  {"\tyes\t\n", true},
        {"n\n", false}, {"\n", false},  {"  \n", false}, {"x y\n", false},
    };
    for (const auto& c : cases) {
        Pty pty;
        pgp::Terminal terminal(false, std::nullopt, pty.slave());
        pty.type(c.typed);
        EXPECT_EQ(terminal.confirm("Remove the user id \"" + kHostile + "\""), c.yes)
            << '"' << c.typed << '"';
        const std::string& shown = pty.shown();
        EXPECT_TRUE(nothingRaw(shown));
        EXPECT_NE(shown.find(kHostileShown + "\" (y/N)? "), std::string::npos) << shown;
    }

    Pty pty;
    pgp::Terminal terminal(false, std::nullopt, pty.slave());
    pty.type("  Alice <alice@example.org> \t\n");
    EXPECT_EQ(terminal.askLine("The signed file " + kHostile + " is not there: ").value_or("none"),
              "Alice <alice@example.org>");
    EXPECT_TRUE(nothingRaw(pty.shown()));
    EXPECT_NE(pty.shown().find("The signed file " + kHostileShown), std::string::npos);
}

TEST(TerminalQuestions, BatchModeShowsTheQuestionVisiblyAndAnswersNo) {
    pgp::Terminal terminal(true, std::nullopt, std::nullopt);
    ::testing::internal::CaptureStderr();
    bool yes = terminal.confirm("Certify with your key:\n\"" + kHostile + "\"");
    std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(yes);
    EXPECT_TRUE(nothingRaw(shown));
    // The question's own line break stays one; the name's controls do not.
    EXPECT_EQ(shown, "Certify with your key:\n\"" + kHostileShown + "\" (y/N)? n (batch mode)\n");
}

// Pass phrases are read without echo into secret memory.
TEST(TerminalQuestions, PassPhrasesAreNotEchoed) {
    Pty pty;
    pgp::Terminal terminal(false, std::nullopt, pty.slave());
    auto asking = std::async(std::launch::async, [&] {
        return terminal.askSecret("Pass phrase for \"" + kHostile + "\": ", true);
    });
    ASSERT_TRUE(pty.waitFor("Pass phrase for"));
    pty.type("my secret words\n");
    ASSERT_TRUE(pty.waitFor("again"));
    pty.type("my secret words\n");
    auto secret = asking.get();
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->view(), "my secret words");
    EXPECT_EQ(pty.shown().find("secret"), std::string::npos) << pty.shown();
    EXPECT_TRUE(nothingRaw(pty.shown()));

    pty.type("one\nother\n");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(terminal.askSecret("Pass phrase: ", true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "The two pass phrases differ.\n");
}

// One key goes on a screen, `q` stops, neither waits for Enter; the
// terminal's modes are back as they were after each key.
TEST(TerminalPager, OneKeyGoesOnAndQStops) {
    Pty pty(5);  // four lines and the prompt on a screen
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    pgp::Terminal terminal(false, std::nullopt, pty.slave());
    std::string text;
    for (int i = 1; i <= 12; ++i) {
        text += "line " + std::to_string(i) + (i == 2 ? "\t" + kHostile : "") + "\n";
    }
    auto paging = std::async(std::launch::async, [&] { terminal.page(text); });

    ASSERT_TRUE(pty.waitFor("-- More --"));
    EXPECT_EQ(pty.shown().find("line 5"), std::string::npos);
    pty.type(" ");
    ASSERT_TRUE(pty.waitFor("line 8"));
    ASSERT_TRUE(pty.waitFor("-- More --"));
    pty.type("q");
    bool stopped = paging.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!stopped) {
        pty.closeMaster();  // lets a pager that waits for Enter end
    }
    paging.wait();
    EXPECT_TRUE(stopped) << "the pager did not stop on q";
    const std::string& shown = pty.shown();
    EXPECT_NE(shown.find("line 2    " + kHostileShown), std::string::npos);
    EXPECT_EQ(shown.find("line 9"), std::string::npos);
    EXPECT_TRUE(nothingRaw(shown));
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// The progress line is rewritten in place on standard error only when that
// is a terminal, and cleared before the next message.
TEST(TerminalProgress, OnlyOnATerminalAndClearedBeforeMessages) {
    pgp::Terminal terminal(false, std::nullopt, std::nullopt);
    ::testing::internal::CaptureStderr();
    terminal.progress("Decrypting", 50, 100);
    terminal.say("done");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "done\n");

    Pty pty;
    int saved = ::dup(2);
    ::dup2(pty.slave(), 2);
    terminal.progress("Decrypting", 50, 100);
    terminal.progress("Decrypting", 1 << 20, 0);
    terminal.say("done");
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_EQ(pty.shown(), "\rDecrypting: 50%\x1b[K\rDecrypting: 1024 KiB\x1b[K\r\x1b[Kdone\r\n");
}

// Secret strings live in mappings of their own, also when short, and are
// zeroed when cleared.
TEST(SecretStrings, LiveInPagesOfTheirOwnAndAreWiped) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    pgp::SecretString s("pw");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.data()) % page, 0u);
    pgp::SecretString moved(std::move(s));
    EXPECT_EQ(moved.view(), "pw");
    // What a moved-from secret string holds is what this test looks at.
    // NOLINTNEXTLINE(bugprone-use-after-move)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.data()) % page, 0u);
    s.append("next");
    EXPECT_EQ(s.view(), "next");
    const char* at = moved.data();
    moved.clear();
    EXPECT_EQ(at[0], '\0');
    EXPECT_EQ(at[1], '\0');
}

}  // namespace
