// Status keywords as gpg writes them, parsed into their codes.

#include "pgp/gpg/gpg_status.h"

#include <gtest/gtest.h>

#include <string>

namespace pgp {
namespace {

// One row of the table. The status is what the parser must make of the line. Status::Other stands
// for a line that is read but whose keyword has no code of its own.
struct KeywordCase {
    const char* line;
    Status status;
};

TEST(StatusKeywordTest, EachKeywordIsItsCodeAndOnlyTheWholeWordCounts) {
    const KeywordCase cases[] = {
        {"[GNUPG:] GOODSIG 5FFC597215DD0CFE Alice", Status::GoodSig},
        {"[GNUPG:] EXPKEYSIG 5FFC597215DD0CFE Alice", Status::ExpKeySig},
        {"[GNUPG:] EXPSIG 5FFC597215DD0CFE Alice", Status::ExpSig},
        {"[GNUPG:] NEED_PASSPHRASE 1 2 1", Status::NeedPassphrase},
        {"[GNUPG:] NEED_PASSPHRASE_SYM 9 3 2", Status::NeedPassphraseSym},
        {"[GNUPG:] TRUST_UNDEFINED 0 pgp", Status::TrustUndefined},
        {"[GNUPG:] TRUST_ULTIMATE 0 pgp", Status::TrustUltimate},
        {"[GNUPG:] GET_HIDDEN passphrase.enter", Status::GetHidden},
        {"[GNUPG:] NO_SECKEY 5FFC597215DD0CFE", Status::NoSecKey},
        {"[GNUPG:] IMPORT_RES 1 0 1", Status::ImportRes},
        {"[GNUPG:] PROGRESS ? 1 2 3", Status::Progress},
        // Neither a prefix, nor a longer word, nor another case is a keyword.
        {"[GNUPG:] GOODSIGX 5FFC597215DD0CFE", Status::Other},
        {"[GNUPG:] GOOD 5FFC597215DD0CFE", Status::Other},
        {"[GNUPG:] TRUST_ 0", Status::Other},
        {"[GNUPG:] goodsig 5FFC597215DD0CFE", Status::Other},
        {"[GNUPG:] GET_PASSPHRASE x", Status::Other},
        {"[GNUPG:] KEY_CONSIDERED 5FFC597215DD0CFE 0", Status::Other},
    };
    for (const auto& c : cases) {
        auto line = parseStatusLine(c.line);
        // An unknown keyword must still give a parsed line, with Status::Other, so every row is
        // expected to hold a value. The assertion also stops the test before an empty result is
        // dereferenced on the next line.
        ASSERT_TRUE(line) << c.line;
        EXPECT_EQ(line->status, c.status) << c.line;
    }
}

// GetBool, GetLine and GetHidden count as questions. NeedPassphrase does not, though it too
// concerns input from the user.
TEST(StatusKeywordTest, OnlyTheThreeQuestionsAreAnswered) {
    EXPECT_TRUE(isQuestion(Status::GetBool));
    EXPECT_TRUE(isQuestion(Status::GetLine));
    EXPECT_TRUE(isQuestion(Status::GetHidden));
    EXPECT_FALSE(isQuestion(Status::Other));
    EXPECT_FALSE(isQuestion(Status::NeedPassphrase));
    // The GET_ prefix alone makes no question: this line parses, but its status must not be one
    // that pgp would answer.
    auto unknown = parseStatusLine("[GNUPG:] GET_SOMETHING x");
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(isQuestion(unknown->status));
}

}  // namespace
}  // namespace pgp
