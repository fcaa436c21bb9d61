#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness/login_user.h"
#include "harness/terminal.h"
#include "pgp/process/pgp_runner.h"

// A user id that tries to set the terminal's title and clear its screen (by
// ESC sequences and by a C1 CSI), and to show its address backwards (by a
// right-to-left override), reaches the terminal only as visible stand-ins: in
// the key line and in the question that quotes it, asked or answered in batch
// mode.

namespace {

using namespace pgptest;

const std::string kHostileUid =
    "Mallory \x1b]0;PWNED\x07\x1b[2J\xc2\x9b"
    "2J \u202Egro.elpmaxe@ecila\u202C\u2067x\u2069 <mallory@example.org>";

class HostileUserId : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (harness::loginSkipReason()) {
            return;
        }
        keys = new std::string(makeTempDir("pgph-"));
        std::string home = *keys + "/gpg";
        ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(runGpg(home, {"--passphrase", "", "--quick-gen-key", kHostileUid, "ed25519",
                                "sign", "never"})
                      .exitCode,
                  0);
        ASSERT_EQ(runGpg(home, {"--passphrase", "", "--quick-add-uid", "mallory@example.org",
                                "Plain Second <second@example.org>"})
                      .exitCode,
                  0);
        Outcome exported = runGpg(home, {"--export"});
        ASSERT_EQ(exported.exitCode, 0);
        writeFile(*keys + "/pubring.pgp", exported.output);
        stopAgent(home);
    }
    static void TearDownTestSuite() {
        if (keys != nullptr) {
            removeTree(*keys);
            delete keys;
        }
    }
    void SetUp() override {
        if (auto reason = harness::loginSkipReason()) {
            GTEST_SKIP() << *reason;
        }
        dir = makeTempDir("pgpk-");
        writeFile(dir + "/pubring.pgp", readFile(*keys + "/pubring.pgp"));
    }
    void TearDown() override {
        if (!dir.empty()) {
            removeTree(dir);
        }
    }

    static std::string* keys;
    std::string dir;
};

std::string* HostileUserId::keys = nullptr;

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(HostileUserId, ReachesTheTerminalOnlyVisibly) {
    struct Case {
        std::vector<std::string> args;
        bool asked;
    } cases[] = {
        {{"-kr", "mallory"}, true},
        {{"+batchmode", "-kr", "mallory"}, false},
    };
    for (const auto& c : cases) {
        harness::Options options;
        options.workingDir = dir;
        options.env.push_back("PGPPATH=" + dir);        // the key directory
        if (const char* tmp = std::getenv("TMPDIR")) {  // where the leftovers are looked for
            options.env.push_back(std::string("TMPDIR=") + tmp);
        }
        options.rows = 40;
        options.cols = 200;
        harness::Terminal pgp(harness::builtProgramsDir() + "/pgp", c.args, options);
        ASSERT_TRUE(pgp.waitForText("Remove only the user id"));
        if (c.asked) {
            pgp.type("n");
            pgp.press(harness::Key::Enter);
            ASSERT_TRUE(pgp.waitForText("remove this key"));
            pgp.type("n");
            pgp.press(harness::Key::Enter);
        }
        ASSERT_TRUE(pgp.waitForExit());
        const std::string& bytes = pgp.output();
        EXPECT_EQ(bytes.find("\x1b]"), std::string::npos) << "a title change reached the terminal";
        EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << "a clear reached the terminal";
        EXPECT_EQ(bytes.find("\xc2\x9b"), std::string::npos) << "a C1 CSI reached the terminal";
        for (const char* bidi : {"\u202E", "\u202C", "\u2067", "\u2069"}) {
            EXPECT_EQ(bytes.find(bidi), std::string::npos) << "a bidirectional control reached it";
        }
        // The key line and the question both stand on the screen, the
        // user id's controls shown as stand-ins.
        EXPECT_EQ(
            count(pgp.screenText(), "Mallory \xe2\x90\x9b]0;PWNED\xe2\x90\x87\xe2\x90\x9b[2J"), 2u)
            << pgp.screenText();
        EXPECT_EQ(count(pgp.screenText(), "\uFFFDgro.elpmaxe@ecila\uFFFD\uFFFDx\uFFFD"), 2u)
            << pgp.screenText();
    }
}

}  // namespace
