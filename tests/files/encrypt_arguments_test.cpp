/*
 * Checks the argument string that EncryptArguments builds from a file name, the recipients, the
 * kind of key and the option bits. Two tables run through one parameterised test: the first
 * combines options, the second sets one bit at a time to tie each letter to its bit. A second
 * parameterised test covers how the file name is quoted, and a last one checks that the recipients
 * are copied unchanged.
 */
#include "files/encrypt_arguments.h"

#include <gtest/gtest.h>

#include <string>

namespace tambrilo {
namespace {

const std::string kLetter = "/docs/letter.txt";

struct Case {
    std::uint16_t kind;
    std::uint16_t options;
    std::string recipients;
    std::string expected;
};

// GoogleTest finds this overload through the namespace of Case and uses it to show the parameters
// of a failing case in readable form.
inline void PrintTo(const Case& c, std::ostream* out) {
    *out << testing::PrintToString(c.kind) << ", " << testing::PrintToString(c.options) << ", "
         << testing::PrintToString(c.recipients) << ", " << testing::PrintToString(c.expected);
}

class EncryptArgumentsTest : public ::testing::TestWithParam<Case> {};

TEST_P(EncryptArgumentsTest, BuildsTheArgumentString) {
    const Case& c = GetParam();
    // The kind decides what follows the file. Public key and sign only append a blank and the
    // recipients, so an empty recipients text leaves a trailing blank, while conventional
    // encryption drops the recipients, the blank and the option letters.
    EXPECT_EQ(EncryptArguments(kLetter, {c.recipients, c.kind, c.options}), c.expected);
}

// The examples of the encryption options, and each file option alone for
// both kinds that take letters.
INSTANTIATE_TEST_SUITE_P(
    Examples, EncryptArgumentsTest,
    ::testing::Values(Case{KindPublicKey, 0, "alice bob", "-e /docs/letter.txt alice bob"},
                      Case{KindPublicKey, 0b00101, "alice bob", "-eaw /docs/letter.txt alice bob"},
                      Case{KindPublicKey, 0b11111, "alice bob",
                           "-eatwm /docs/letter.txt alice bob"},
                      Case{KindSignOnly, 0b10001, "alice bob", "-sae /docs/letter.txt alice bob"},
                      Case{KindSignOnly, 0, "", "-s /docs/letter.txt "},
                      Case{KindConventional, 0b11111, "alice bob", "-c /docs/letter.txt"},
                      Case{KindConventional, 0, "", "-c /docs/letter.txt"}));

// The letters come out in bit order: a, t, w, m, then e. The last bit adds its e just for sign
// only, since the public key kind already starts with -e. So 0b11111 gives -satwme here and -eatwm
// in the table above.
INSTANTIATE_TEST_SUITE_P(
    OptionBits, EncryptArgumentsTest,
    ::testing::Values(Case{KindPublicKey, 1 << OptionRadix64, "x", "-ea /docs/letter.txt x"},
                      Case{KindPublicKey, 1 << OptionAsciiSource, "x", "-et /docs/letter.txt x"},
                      Case{KindPublicKey, 1 << OptionWipe, "x", "-ew /docs/letter.txt x"},
                      Case{KindPublicKey, 1 << OptionEyesOnly, "x", "-em /docs/letter.txt x"},
                      Case{KindPublicKey, 1 << OptionEncryptSigned, "x", "-e /docs/letter.txt x"},
                      Case{KindSignOnly, 1 << OptionRadix64, "x", "-sa /docs/letter.txt x"},
                      Case{KindSignOnly, 1 << OptionAsciiSource, "x", "-st /docs/letter.txt x"},
                      Case{KindSignOnly, 1 << OptionWipe, "x", "-sw /docs/letter.txt x"},
                      Case{KindSignOnly, 1 << OptionEyesOnly, "x", "-sm /docs/letter.txt x"},
                      Case{KindSignOnly, 1 << OptionEncryptSigned, "x", "-se /docs/letter.txt x"},
                      Case{KindSignOnly, 0b11111, "x", "-satwme /docs/letter.txt x"}));

struct FileCase {
    std::string file;
    std::string word;
};

inline void PrintTo(const FileCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.file) << ", " << testing::PrintToString(c.word);
}

class EncryptFileNameTest : public ::testing::TestWithParam<FileCase> {};

// The file name is one word whatever it holds, and is never cut.
TEST_P(EncryptFileNameTest, FileNameIsOneWholeWord) {
    const FileCase& c = GetParam();
    EXPECT_EQ(EncryptArguments(c.file, {"alice", KindPublicKey, 0}), "-e " + c.word + " alice");
    // Here the word ends the string, so a closing quote that went missing could not be hidden by
    // the recipients.
    EXPECT_EQ(EncryptArguments(c.file, {"alice", KindConventional, 0}), "-c " + c.word);
}

// A blank, a tab or a quote puts the word in double quotes, and a quote inside it gets a
// backslash. Wildcards stay bare, and so do bytes that are not valid UTF-8, which must pass
// through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Names, EncryptFileNameTest,
    ::testing::Values(FileCase{"/work/*.*", "/work/*.*"},
                      FileCase{"/my docs/letter.txt", "\"/my docs/letter.txt\""},
                      FileCase{"/docs/tab\there", "\"/docs/tab\there\""},
                      FileCase{"/docs/say \"hi\"", "\"/docs/say \\\"hi\\\"\""},
                      FileCase{"/docs/\xff\xfe.txt", "/docs/\xff\xfe.txt"},
                      FileCase{"/" + std::string(300, 'n'), "/" + std::string(300, 'n')}));

TEST(EncryptArguments, RecipientsGoAsTypedAndWhole) {
    // The fixed part is 20 characters, with a leading blank, a double blank and quotes that must
    // all survive. With the 235 letters it makes 255.
    const std::string recipients = " alice  \"Bob Smith\" " + std::string(235, 'r');
    ASSERT_EQ(recipients.size(), 255u);
    const std::string arguments = EncryptArguments(kLetter, {recipients, KindPublicKey, 0});
    EXPECT_EQ(arguments, "-e /docs/letter.txt " + recipients);
    // The 20 characters in front bring the whole to 275, so the result is not held to the 255 of
    // the recipients.
    EXPECT_GT(arguments.size(), 255u);
}

}  // namespace
}  // namespace tambrilo
