// Removing a key with -kr: the question for one's own key (its secret key in
// secring.pgp) says so, and a "no" says that nothing was removed and leaves
// the key directory as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

class RemoveOwnKey : public KeyDirTest {};

// The terminal's text with every run of blanks and line ends made one blank,
// so that a sentence reads whole wherever the question was broken.
std::string flowing(const std::string& shown) {
    std::string out;
    for (char ch : shown) {
        bool blank = ch == ' ' || ch == '\n' || ch == '\r';
        if (!blank) {
            out += ch;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

const std::string kOwnKeyNote =
    "This is your own key; its secret key in secring.pgp stays and cannot be used without it.";

TEST_F(RemoveOwnKey, QuestionNamesTheSecretKeyAndNoRemovesNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string answers;
        bool ownNote;
    } cases[] = {
        {"own key", {"-kr", "alice"}, "n\n", true},
        {"own key in batch mode", {"+batchmode", "-kr", "alice"}, "", true},
        {"another's key", {"-kr", "bob"}, "n\n", false},
        {"own secret key", {"-kr", "alice", "secring.pgp"}, "n\n", false},
    };
    for (const auto& c : cases) {
        std::string before = snapshot(dir);
        Outcome removed = runPgp(dir, c.args, c.answers);
        std::string said = flowing(removed.output);
        EXPECT_NE(removed.exitCode, 0) << c.what;
        EXPECT_EQ(has(said, kOwnKeyNote + " Are you sure you want to remove this key (y/N)?"),
                  c.ownNote)
            << c.what << ": " << removed.output;
        EXPECT_LT(said.find("(y/N)?"), said.rfind("Nothing was removed."))
            << c.what << ": " << removed.output;
        EXPECT_NE(said.rfind("Nothing was removed."), std::string::npos) << c.what;
        EXPECT_EQ(snapshot(dir), before) << c.what;
    }
}

// A yes removes one's own public key; the secret key stays unless the next
// question is answered yes too.
TEST_F(RemoveOwnKey, YesRemovesThePublicKeyAndTheSecretKeyStays) {
    std::string secring = readFile(path("secring.pgp"));
    Outcome removed = runPgp(dir, {"-kr", "alice"}, "y\nn\n");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_TRUE(has(flowing(removed.output), kOwnKeyNote)) << removed.output;
    EXPECT_FALSE(has(gpg({"--list-keys"}).output, "Alice Smith"));
    EXPECT_EQ(readFile(path("secring.pgp")), secring);
}

}  // namespace
}  // namespace pgptest
