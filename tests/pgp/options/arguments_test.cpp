// The PGP 2.x command line taken apart, as a table of lines and what they mean.

#include "pgp/options/arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pgp {
namespace {

using Words = std::vector<std::string>;

// A command line and what must come out of it. A row that leaves out keyring, output or signer
// expects them to be unset, not merely ignores them.
struct Line {
    Words args;
    Action action;
    Words words;
    std::optional<std::string> keyring = std::nullopt;
    std::optional<std::string> output = std::nullopt;
    std::optional<std::string> signer = std::nullopt;
};

// A case is shown as the command line it parses.
std::string joined(const Words& args) {
    std::string line;
    for (const auto& a : args) {
        // Words are joined by a blank without quotes, so "Alice Smith" looks the same in the
        // output whether it was one argument or two.
        line += (line.empty() ? "" : " ") + a;
    }
    return line.empty() ? "(no arguments)" : line;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Line.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Line& c, std::ostream* out) {
    *out << joined(c.args);
}

class ParsedLine : public ::testing::TestWithParam<Line> {};

// Runs once for each row of the table below. The error is compared first, so a line refused by
// mistake shows its reason along with the other differences.
TEST_P(ParsedLine, GivesActionWordsKeyringAndOptions) {
    const Line& l = GetParam();
    Arguments a = parseArguments(l.args);
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.action, l.action);
    EXPECT_EQ(a.words, l.words);
    EXPECT_EQ(a.keyring, l.keyring);
    EXPECT_EQ(a.output, l.output);
    EXPECT_EQ(a.signer, l.signer);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParsedLine,
    ::testing::Values(
        // Each argument after the file is one recipient, blanks and all.
        Line{{"-eat", "letter.txt", "Alice Smith", "bob"},
             Action::Encrypt,
             {"letter.txt", "Alice Smith", "bob"}},
        Line{{"-sea", "f", "carol", "-u", "Alice Smith", "-o", "out.asc"},
             Action::Encrypt,
             {"f", "carol"},
             std::nullopt,
             "out.asc",
             "Alice Smith"},
        Line{{"-o", "out", "msg.pgp"}, Action::Decrypt, {"msg.pgp"}, std::nullopt, "out"},
        Line{{"msg.pgp"}, Action::Decrypt, {"msg.pgp"}},
        Line{{"-mp", "msg.pgp"}, Action::Decrypt, {"msg.pgp"}},
        // The decryption options one to a word, as the shell writes them.
        Line{{"-m", "-p", "-d", "/docs/letter.pgp"}, Action::Decrypt, {"/docs/letter.pgp"}},
        Line{{"-p", "-d", "/docs/letter.pgp"}, Action::Decrypt, {"/docs/letter.pgp"}},
        // Otherwise a word after the first argument starting with "-" is a word.
        Line{{"-m", "-x"}, Action::Decrypt, {"-x"}},
        Line{{"-ea", "-m", "bob"}, Action::Encrypt, {"-m", "bob"}},
        Line{{"-kv", "-dash user"}, Action::KeyView, {"-dash user"}},
        // Key commands: the words before the keyring are the user id.
        Line{{"-kvv", "Alice", "Smith", "/keys/pubring.pgp"},
             Action::KeyView,
             {"Alice", "Smith"},
             "/keys/pubring.pgp"},
        // An empty user id is no word at all: the whole secret keyring.
        Line{{"-kvv", "/keys/secring.pgp"}, Action::KeyView, {}, "/keys/secring.pgp"},
        Line{{"-kv"}, Action::KeyView, {}},
        Line{{"-kr", "bob", "ring.pgp"}, Action::KeyRemove, {"bob"}, "ring.pgp"},
        Line{{"-kr", "bob", "ring.pgp", "x"}, Action::KeyRemove, {"bob", "ring.pgp", "x"}},
        Line{{"-ks", "bob", "-u", "Alice", "Smith", "pubring.pgp"},
             Action::KeySign,
             {"bob"},
             "pubring.pgp",
             std::nullopt,
             "Alice Smith"},
        // -ka: a lone .pgp word is the key file; with two, the last is the keyring.
        Line{{"-ka", "keys.pgp"}, Action::KeyAdd, {"keys.pgp"}},
        Line{{"-ka", "keys.pgp", "secring.pgp"}, Action::KeyAdd, {"keys.pgp"}, "secring.pgp"},
        // -kx: the words before the keyring split in two equal halves.
        Line{{"-kx", "bob", "bobkey"}, Action::KeyExtract, {"bob", "bobkey"}},
        Line{{"-kx", "bob", "bobkey.pgp"}, Action::KeyExtract, {"bob", "bobkey.pgp"}},
        Line{{"-kxa", "Bob", "Jones", "Bob", "Jones", "/k/pubring.pgp"},
             Action::KeyExtract,
             {"Bob", "Jones", "Bob", "Jones"},
             "/k/pubring.pgp"},
        Line{{"-kx", "alice", "sec", "secring.pgp", "-o", "x"},
             Action::KeyExtract,
             {"alice", "sec", "secring.pgp"},
             std::nullopt,
             "x"},
        // In filter mode the key file is standard input or output.
        Line{{"-kxf", "alice", "secring.pgp"}, Action::KeyExtract, {"alice"}, "secring.pgp"},
        Line{{"-kaf", "secring.pgp"}, Action::KeyAdd, {}, "secring.pgp"},
        Line{{"+batchmode", "+force", "-kg"}, Action::KeyGenerate, {}},
        Line{{}, Action::Usage, {}}));

// The flags are filled by position, so a new one put in the middle shifts the values of every row
// without a compile error. Flags missing at the end of a row would count as false.
struct Letters {
    Words args;
    bool filter, armour, text, wipe, sign, detached, certifications, fingerprints, batch, force;
};

// A second overload is needed because Letters is a type of its own; it shows the command line and
// not the ten flags.
void PrintTo(const Letters& c, std::ostream* out) {
    *out << joined(c.args);
}

class OptionLetters : public ::testing::TestWithParam<Letters> {};

TEST_P(OptionLetters, SetTheirFlags) {
    const Letters& l = GetParam();
    Arguments a = parseArguments(l.args);
    // A refused line ends the case here, since its flags would say nothing about the letters.
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.filter, l.filter);
    EXPECT_EQ(a.armour, l.armour);
    EXPECT_EQ(a.text, l.text);
    EXPECT_EQ(a.wipe, l.wipe);
    EXPECT_EQ(a.sign, l.sign);
    EXPECT_EQ(a.detached, l.detached);
    EXPECT_EQ(a.certifications, l.certifications);
    EXPECT_EQ(a.fingerprints, l.fingerprints);
    EXPECT_EQ(a.batch, l.batch);
    EXPECT_EQ(a.force, l.force);
}

// The same letter can mean different things: in -kaf the "a" belongs to the key command and armour
// stays off, while in -kxaf it follows the command and turns armour on. In -feast the letters f,
// a, t and s set filter, armour, text and sign, and e is the action. A setting with no value, such
// as +textmode, counts as on, and +BatchMode shows that capitals in a name do not matter.
INSTANTIATE_TEST_SUITE_P(
    Flags, OptionLetters,
    ::testing::Values(
        Letters{
            {"-eatw", "f", "x"}, false, true, true, true, false, false, false, false, false, false},
        Letters{{"-feast", "x"}, true, true, true, false, true, false, false, false, false, false},
        Letters{{"-sba", "f"}, false, true, false, false, true, true, false, false, false, false},
        Letters{{"-kvvc"}, false, false, false, false, false, false, true, true, false, false},
        Letters{
            {"-kxaf", "bob"}, true, true, false, false, false, false, false, false, false, false},
        Letters{{"-kaf"}, true, false, false, false, false, false, false, false, false, false},
        Letters{{"+armor=on", "+textmode", "+verbose=2", "+force", "-s", "f"},
                false,
                true,
                true,
                false,
                true,
                false,
                false,
                false,
                false,
                true},
        Letters{{"+BatchMode=on", "-f"},
                true,
                false,
                false,
                false,
                false,
                false,
                false,
                false,
                true,
                false}));

// Besides unknown letters and settings, these lines hold letters that do not go together (-ep, or
// -b without -s), options at the end with no value (-o, -u), and settings whose value is not of
// the right kind (maybe, lots).
TEST(ArgumentErrors, AreRefusedWithAReason) {
    const Words lines[] = {
        {"-q", "f"},
        {"-ec", "f"},
        {"-b", "f"},
        {"-kq"},
        {"-k"},
        {"-kvx"},
        // a modifier of another key command
        {"-kra", "bob"},
        {"-kxv", "bob"},
        {"-kac", "keys.asc"},
        {"-kgf"},
        {"-ep", "f"},
        {"-e", "f", "-o"},
        {"-ks", "bob", "-u"},
        {"+unknown=1", "f"},
        {"+force=maybe"},
        {"+verbose=lots", "f"},
        {"-at", "f"},
    };
    for (const auto& line : lines) {
        Arguments a = parseArguments(line);
        // Just the presence of a reason is checked, so messages can be reworded freely. The first
        // argument names the failing line.
        EXPECT_NE(a.error, "") << line[0];
    }
}

// The flag must be set whether -z stands among other letters or alone. Nothing is said here about
// the error text for such a line.
TEST(ArgumentErrors, PassPhraseOnTheLineIsFlagged) {
    EXPECT_TRUE(parseArguments({"-ez", "secret", "f", "x"}).passphraseGiven);
    EXPECT_TRUE(parseArguments({"-z", "secret", "f"}).passphraseGiven);
}

TEST(ArgumentSettings, ClearSigIsTakenBothWays) {
    EXPECT_EQ(parseArguments({"+clearsig=off", "-sta", "f"}).clearSig, false);
    EXPECT_EQ(parseArguments({"+clearsig=on", "-sta", "f"}).clearSig, true);
    // Unset is a third answer, distinct from off, so a caller can tell that the command line did
    // not mention the setting.
    EXPECT_EQ(parseArguments({"-sta", "f"}).clearSig, std::nullopt);
}

TEST(DecryptionOptions, OneToAWordSetTheirFlags) {
    Arguments a = parseArguments({"-m", "-p", "-d", "letter.pgp"});
    EXPECT_TRUE(a.showPager);
    EXPECT_TRUE(a.keepName);
    EXPECT_TRUE(a.keepSignature);
    // The whole result is replaced, so no flag of the first line can carry over. With -d alone
    // just keepSignature is set, which shows that the other two flags came from -m and -p.
    a = parseArguments({"-d", "letter.pgp"});
    EXPECT_FALSE(a.showPager);
    EXPECT_FALSE(a.keepName);
    EXPECT_TRUE(a.keepSignature);
}

}  // namespace
}  // namespace pgp
