// Messages whose form decides what pgp may do with them, against the real
// gpg: two clear-signed texts in one file, a signed message named as a
// detached signature, armour whose headers end in a line that is not blank,
// encryption that GnuPG 2.2 does not know, and messages for the eyes only
// on every decrypting path.

#include <gtest/gtest.h>

#include "openpgp/armour.h"
#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

class MessageForm : public KeyDirTest {
  protected:
    void SetUp() override {
        KeyDirTest::SetUp();
        importSecretIntoGpg();
        writeFile(path("m.txt"), "signed text\n");
    }
    Outcome asAlice(std::vector<std::string> args) {
        args.insert(args.begin(), {"--always-trust", "-u", "alice@example.org"});
        return runGpg(gpgHome, args, "", kAlicePass);
    }
};

TEST_F(MessageForm, TwoClearSignedTextsInOneFileAreRefused) {
    writeFile(path("one.txt"), "the first text\n");
    writeFile(path("two.txt"), "the second text\n");
    ASSERT_EQ(asAlice({"--clearsign", "-o", path("one.asc"), path("one.txt")}).exitCode, 0);
    ASSERT_EQ(asAlice({"--clearsign", "-o", path("two.asc"), path("two.txt")}).exitCode, 0);
    writeFile(path("both.asc"), readFile(path("one.asc")) + readFile(path("two.asc")));
    // One text that quotes a signed text's first line: gpg escapes it.
    writeFile(path("quote.txt"), "-----BEGIN PGP SIGNED MESSAGE-----\nquoted\n");
    ASSERT_EQ(asAlice({"--clearsign", "-o", path("quote.asc"), path("quote.txt")}).exitCode, 0);

    std::string before = snapshot(dir);
    Outcome both = runPgp(dir, {"both.asc", "-o", "out.txt"});
    EXPECT_EQ(both.exitCode, 1) << both.output;
    EXPECT_TRUE(has(both.output, "holds more than one signed text")) << both.output;
    EXPECT_FALSE(has(both.output, "Good signature")) << both.output;
    EXPECT_EQ(snapshot(dir), before);
    FilterOutcome filtered = runPgpFilter(dir, {"-f"}, readFile(path("both.asc")), {});
    EXPECT_EQ(filtered.exitCode, 1) << filtered.terminal;
    EXPECT_EQ(filtered.output, "");

    Outcome quoted = runPgp(dir, {"quote.asc", "-o", "out.txt"});
    EXPECT_EQ(quoted.exitCode, 0) << quoted.output;
    EXPECT_EQ(readFile(path("out.txt")), readFile(path("quote.txt")));
}

// pgp SIG with the data file beside it: SIG holds a signed message, not a
// detached signature, and the data file is never offered for overwriting.
TEST_F(MessageForm, SignedMessageNamedAsDetachedSignatureLeavesTheDataAlone) {
    writeFile(path("data.txt"), "the data that was to be checked\n");
    ASSERT_EQ(asAlice({"-s", "-o", path("data.txt.sig"), path("m.txt")}).exitCode, 0);
    std::string before = snapshot(dir);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"data.txt.sig"},
          std::vector<std::string>{"+force", "data.txt.sig"},
          std::vector<std::string>{"data.txt.sig", "data.txt"},
          std::vector<std::string>{"-m", "data.txt.sig"}}) {
        Outcome read = runPgp(dir, args, "y\ny\ny\n");
        EXPECT_EQ(read.exitCode, 1) << args[0] << read.output;
        EXPECT_TRUE(has(read.output, "is not detached")) << args[0] << read.output;
        EXPECT_FALSE(has(read.output, "(y/N)")) << args[0] << read.output;
        EXPECT_EQ(snapshot(dir), before) << args[0];
    }
    // A true detached signature of the file is checked against it as before.
    ASSERT_EQ(asAlice({"--detach-sign", "-o", path("data.txt.sig"), path("data.txt")}).exitCode, 0);
    Outcome checked = runPgp(dir, {"data.txt.sig"});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    EXPECT_TRUE(has(checked.output, "Good signature")) << checked.output;
}

TEST_F(MessageForm, ArmourHeadersMustEndInABlankLine) {
    ASSERT_EQ(asAlice({"-sa", "-o", path("signed.asc"), path("m.txt")}).exitCode, 0);
    std::string message = readFile(path("signed.asc"));
    std::string key = readFile(root("bob/bobkey.pgp"));
    if (!openpgp::looksArmoured(key)) {
        key = openpgp::armour(key, "PUBLIC KEY BLOCK");
    }
    // The blank line after the headers holds `line` instead.
    auto withBlankLine = [](const std::string& armour, const std::string& line) {
        size_t blank = armour.find("\n\n");
        return armour.substr(0, blank + 1) + line + armour.substr(blank + 1);
    };
    struct Case {
        const char* what;
        std::string line;
        bool damaged;
    };
    const Case cases[] = {
        {"form feed", "\f", true},
        {"no-break spaces", "\xc2\xa0\xc2\xa0", true},
        {"spaces and a tab", "  \t", false},
        {"a carriage return", "\r", false},
    };
    for (const auto& c : cases) {
        writeFile(path("in.asc"), withBlankLine(message, c.line));
        Outcome read = runPgp(dir, {"in.asc", "-o", "out.txt"});
        EXPECT_EQ(read.exitCode, c.damaged ? 1 : 0) << c.what << read.output;
        EXPECT_EQ(has(read.output, "The armour is damaged"), c.damaged) << c.what << read.output;
        EXPECT_EQ(exists(path("out.txt")), !c.damaged) << c.what;
        ::unlink(path("out.txt").c_str());

        std::string fresh = makeTempDir("pgpn-");
        writeFile(fresh + "/key.asc", withBlankLine(key, c.line));
        Outcome added = runPgp(fresh, {"-ka", "key.asc"});
        EXPECT_EQ(added.exitCode, c.damaged ? 1 : 0) << c.what << added.output;
        EXPECT_EQ(has(added.output, "The armour is damaged"), c.damaged) << c.what << added.output;
        EXPECT_EQ(exists(fresh + "/pubring.pgp"), !c.damaged) << c.what;
        removeTree(fresh);
    }
}

// An OpenPGP packet (new format) of a body under 192 bytes.
std::string packet(int tag, const std::string& body) {
    return std::string(1, static_cast<char>(0xc0 | tag)) + static_cast<char>(body.size()) + body;
}

// Messages encrypted to X25519 keys as RFC 9580 makes them (the key material
// is filler: the algorithm alone decides), which GnuPG 2.2 does not know.
TEST_F(MessageForm, EncryptionGnuPGDoesNotKnowIsNamed) {
    const std::string keyId = "\x11\x22\x33\x44\x55\x66\x77\x88";
    const std::string ephemeral(32, '\x42'), wrapped(24, '\x24');
    std::string v3 = std::string("\x03") + keyId + '\x19' + ephemeral + '\x19' + '\x09' + wrapped;
    std::string v6 = std::string("\x06\x15\x04") + std::string(20, '\x5f') + '\x19' + ephemeral +
                     '\x18' + wrapped;
    std::string data1 = std::string("\x01") + std::string(60, '\x7e');
    std::string data2 = std::string("\x02\x09\x02\x06") + std::string(72, '\x7e');
    struct Case {
        const char* what;
        std::string message;
    };
    const Case cases[] = {
        {"version-3 packet, binary", packet(1, v3) + packet(18, data1)},
        {"version-3 packet, armoured",
         openpgp::armour(packet(1, v3) + packet(18, data1), "MESSAGE")},
        {"version-6 packet", packet(1, v6) + packet(18, data2)},
    };
    for (const auto& c : cases) {
        writeFile(path("x.pgp"), c.message);
        Outcome read = runPgp(dir, {"x.pgp", "-o", "out.txt"});
        EXPECT_EQ(read.exitCode, 1) << c.what << read.output;
        EXPECT_TRUE(has(read.output,
                        "encrypted with X25519 (public-key algorithm 25), which"
                        " GnuPG 2.2 does not support"))
            << c.what << read.output;
        EXPECT_FALSE(has(read.output, "no PGP message")) << c.what << read.output;
        EXPECT_FALSE(exists(path("out.txt"))) << c.what;
    }
}

// The names of the files in a snapshot: what a command may have added.
std::string namesIn(const std::string& snapshot) {
    std::string names;
    for (size_t at = 0; at < snapshot.size();) {
        size_t eol = snapshot.find('\n', at);
        std::string line = snapshot.substr(at, eol - at);
        names += line.substr(0, line.find(' ')) + "\n";
        at = eol == std::string::npos ? snapshot.size() : eol + 1;
    }
    return names;
}

// A message for the eyes only is shown on the terminal and never written,
// also when the signed message is to be kept (-d) and in filter mode.
TEST_F(MessageForm, EyesOnlyMessageIsNeverWrittenByAnyDecryptingPath) {
    writeFile(path("m.txt"), "for your eyes alone\n");
    ASSERT_EQ(asAlice({"--for-your-eyes-only", "-s", "-e", "-r", "alice@example.org", "-o",
                       path("sealed.pgp"), path("m.txt")})
                  .exitCode,
              0);
    ASSERT_EQ(
        asAlice({"--for-your-eyes-only", "-s", "-o", path("signed.pgp"), path("m.txt")}).exitCode,
        0);
    ::unlink(path("m.txt").c_str());
    std::string before = namesIn(snapshot(dir));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sealed.pgp"}, std::vector<std::string>{"-d", "sealed.pgp"},
          std::vector<std::string>{"-d", "signed.pgp"},
          std::vector<std::string>{"-p", "sealed.pgp"},
          std::vector<std::string>{"+force", "-d", "sealed.pgp", "-o", "kept.pgp"}}) {
        Outcome read = runPgp(dir, args, "y\ny\n", {kAlicePass});
        std::string what = args[0] + " " + args.back();
        EXPECT_EQ(read.exitCode, 0) << what << read.output;
        EXPECT_TRUE(has(read.output, "for your eyes only")) << what << read.output;
        EXPECT_TRUE(has(read.output, "for your eyes alone")) << what << read.output;
        EXPECT_EQ(namesIn(snapshot(dir)), before) << what;
    }
    for (const char* mode : {"-f", "-fd"}) {
        FilterOutcome read = runPgpFilter(dir, {mode}, readFile(path("sealed.pgp")), {kAlicePass});
        EXPECT_EQ(read.output, "") << mode << read.terminal;
    }
}

}  // namespace
}  // namespace pgptest
