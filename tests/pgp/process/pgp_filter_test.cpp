// Filter mode (-f): standard input to standard output for every command PGP
// 2 took it with, checked by reading each result back; and +force.

#include <gtest/gtest.h>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

using Filter = KeyDirTest;

const std::string kText = "through the pipe\n";

TEST_F(Filter, MessagesGoThroughStandardInputAndOutput) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> pass;  // for making it, then for reading it
        std::string lead;               // how the output starts
    };
    // An empty `lead` stands for binary output, which has no fixed text to look for at its start.
    const Case cases[] = {
        {{"-feat", "alice"}, {kAlicePass}, "-----BEGIN PGP MESSAGE-----"},
        {{"-fes", "alice"}, {kAlicePass, kAlicePass}, ""},
        {{"-fsta"}, {kAlicePass}, "-----BEGIN PGP SIGNED MESSAGE-----"},
        {{"-fs"}, {kAlicePass}, ""},
        {{"-fca"}, {"pipe secret", "pipe secret"}, "-----BEGIN PGP MESSAGE-----"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> makePass{c.pass.front()};
        FilterOutcome made = runPgpFilter(dir, c.args, kText, makePass);
        ASSERT_EQ(made.exitCode, 0) << c.args[0] << made.terminal;
        // rfind with position 0 tries only the very start, so it returns 0 if the output begins
        // with `lead`; an empty `lead` always matches.
        EXPECT_EQ(made.output.rfind(c.lead, 0), 0u) << c.args[0];
        // Binary output must not show the text as it was typed. The armoured cases are left out
        // because a clear-signed message carries it openly.
        EXPECT_FALSE(has(made.output, kText) && c.lead.empty()) << c.args[0];
        // With two pass phrases the second is for reading, with a single one that same one serves:
        // {a, b} gives {b} and {a} gives {a}.
        std::vector<std::string> readPass(c.pass.begin() + (c.pass.size() > 1 ? 1 : 0),
                                          c.pass.end());
        // A message that is only signed needs no pass phrase to be read.
        if (c.args[0] == "-fsta" || c.args[0] == "-fs") {
            readPass.clear();
        }
        FilterOutcome read = runPgpFilter(dir, {"-f"}, made.output, readPass);
        EXPECT_EQ(read.exitCode, 0) << c.args[0] << read.terminal;
        EXPECT_EQ(read.output, kText) << c.args[0] << read.terminal;
    }
}

TEST_F(Filter, KeysAreExtractedToStandardOutputAndAddedFromStandardInput) {
    FilterOutcome key = runPgpFilter(dir, {"-kxaf", "alice"}, "", {});
    ASSERT_EQ(key.exitCode, 0) << key.terminal;
    EXPECT_EQ(key.output.rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----", 0), 0u) << key.output;
    // A new key directory shows that the key came through the pipe: Alice must be listed there,
    // and Bob, who was not extracted, must not.
    std::string fresh = makeTempDir("pgpn-");
    FilterOutcome added = runPgpFilter(fresh, {"-kaf"}, key.output, {});
    EXPECT_EQ(added.exitCode, 0) << added.terminal;
    Outcome list = runPgp(fresh, {"-kv"});
    EXPECT_TRUE(has(list.output, "Alice Smith")) << list.output;
    EXPECT_FALSE(has(list.output, "Bob Jones")) << list.output;
    FilterOutcome secret = runPgpFilter(dir, {"-kxf", "alice", "secring.pgp"}, "", {});
    EXPECT_EQ(secret.exitCode, 0) << secret.terminal;
    // Alice's is the one secret key in the ring, so its extract without armour equals the whole
    // file byte for byte.
    EXPECT_EQ(secret.output, readFile(path("secring.pgp")));
    removeTree(fresh);
}

TEST_F(Filter, ForceOverwritesWithoutAsking) {
    writeFile(path("doc.txt"), "forced\n");
    writeFile(path("doc.pgp"), "old");
    Outcome forced = runPgp(dir, {"+force", "+verbose=0", "-e", "doc.txt", "alice"});
    EXPECT_EQ(forced.exitCode, 0) << forced.output;
    // No answer is supplied on standard input, and the question itself must not appear either.
    EXPECT_FALSE(has(forced.output, "(y/N)")) << forced.output;
    EXPECT_NE(readFile(path("doc.pgp")), "old");
    // A setting pgp does not know stops the command and is quoted in the message, instead of being
    // passed over.
    Outcome unknown = runPgp(dir, {"+pubring=other.pgp", "-kv"});
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(has(unknown.output, "+pubring=other.pgp is not one this pgp knows"))
        << unknown.output;
}

}  // namespace
}  // namespace pgptest
