// Reading messages and keyrings against the real gpg: the -m pager, -d
// keeping the signature, version-3 keys kept in a keyring, and Ctrl-C at a
// pass-phrase prompt.

#include <gtest/gtest.h>

#include <cstdint>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

using Reading = KeyDirTest;

std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    return text;
}

TEST_F(Reading, PagerShowsAScreenAtATimeThenAsksToSave) {
    // Sixty lines at 24 a screen make two full screens and a last one of 12, hence two Returns
    // before the question about saving.
    const std::string text = numberedLines(60);
    writeFile(path("long.txt"), text);
    ASSERT_EQ(runPgp(dir, {"-e", "long.txt", "alice"}).exitCode, 0);
    ::unlink(path("long.txt").c_str());

    PgpOptions pass;
    pass.passphrases = {kAlicePass};
    LivePgp pgp(dir, {"-m", "long.pgp"}, pass);
    ASSERT_TRUE(pgp.waitFor("-- More --")) << pgp.shown();
    EXPECT_TRUE(has(pgp.shown(), "line 24\r\n"));  // a 25-row terminal: 24 lines a screen
    EXPECT_FALSE(has(pgp.shown(), "line 25\r\n"));
    pgp.type("\r");
    // Waits for the last line of the second screen, not for "-- More --": waitFor searches
    // everything shown since the start, so the first prompt would satisfy it at once.
    ASSERT_TRUE(pgp.waitFor("line 48\r\n"));
    EXPECT_FALSE(has(pgp.shown(), "line 49\r\n"));
    pgp.type("\r");
    ASSERT_TRUE(pgp.waitFor("Save this text to a file (y/N)?")) << pgp.shown();
    EXPECT_TRUE(has(pgp.shown(), "line 60\r\n"));
    pgp.type("y\r");
    Outcome saved = pgp.finish();
    EXPECT_EQ(saved.exitCode, 0) << saved.output;
    // The terminal showed "\r\n" line ends, but the saved file must have the plain "\n" of the
    // original.
    EXPECT_EQ(readFile(path("long")), text);

    ::unlink(path("long").c_str());
    // All the answers are typed at the start and wait in the terminal's input: "q" leaves the
    // pager at the first screen and "n" declines to save. The file saved earlier is already gone,
    // so finding it afterwards would mean that this run wrote it.
    Outcome quit = runPgp(dir, {"-m", "long.pgp"}, "q\rn\r", {kAlicePass});
    EXPECT_EQ(quit.exitCode, 0) << quit.output;
    EXPECT_FALSE(has(quit.output, "line 25\r\n"));
    EXPECT_FALSE(exists(path("long")));
}

TEST_F(Reading, KeepingTheSignatureWritesTheSignedMessage) {
    writeFile(path("deal.txt"), "signed and sealed\n");
    ASSERT_EQ(runPgp(dir, {"-es", "deal.txt", "alice"}, "", {kAlicePass}).exitCode, 0);
    Outcome kept = runPgp(dir, {"-d", "deal.pgp", "-o", "deal.sig.pgp"}, "", {kAlicePass});
    ASSERT_EQ(kept.exitCode, 0) << kept.output;
    EXPECT_TRUE(has(kept.output, "Good signature")) << kept.output;
    // gpg itself judges the file, so the result does not rest on pgp reading back its own output.
    Outcome check = gpgStatus({"--decrypt", path("deal.sig.pgp")});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_TRUE(has(check.output, "GOODSIG")) << check.output;
    EXPECT_TRUE(has(check.output, "signed and sealed"));
    // gpg reports BEGIN_DECRYPTION when it starts on an encrypted layer, so its absence shows that
    // only the signed message is left.
    EXPECT_FALSE(has(check.output, "BEGIN_DECRYPTION")) << "no longer encrypted";
}

TEST_F(Reading, Version3KeysAreNamedAndNeverDropped) {
    const std::string v3 = version3Key();
    // The old key goes after the existing bytes, which leaves Alice's and Bob's keys as they were.
    writeFile(path("pubring.pgp"), readFile(path("pubring.pgp")) + v3);
    Outcome list = runPgp(dir, {"-kv"});
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_TRUE(has(list.output, "1 version-3 (PGP 2) key")) << list.output;
    EXPECT_TRUE(has(list.output, "Alice Smith")) << list.output;
    EXPECT_TRUE(has(list.output, "Bob Jones")) << list.output;

    // Changing the keyring keeps the old key's bytes.
    Outcome off = runPgp(dir, {"-kd", "bob"}, "y\n");
    ASSERT_EQ(off.exitCode, 0) << off.output;
    // Looks for the key as one unbroken run of bytes anywhere in the file, so the keyring may be
    // rearranged around it but the key itself may not be altered or split.
    EXPECT_TRUE(has(readFile(path("pubring.pgp")), v3));
    Outcome removed = runPgp(dir, {"-kr", "bob"}, "y\n");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_TRUE(has(readFile(path("pubring.pgp")), v3));
    // Shows that the keyring really was rewritten; otherwise the old key would have survived
    // merely because nothing happened.
    EXPECT_FALSE(has(gpg({"--list-keys"}).output, "Bob Jones"));

    // A key file holding only a version-3 key: said plainly, nothing added.
    writeFile(path("old.pgp"), v3);
    // Read again here because the commands above have changed the keyring.
    std::string before = readFile(path("pubring.pgp"));
    Outcome add = runPgp(dir, {"-ka", "old.pgp"});
    EXPECT_NE(add.exitCode, 0);
    EXPECT_TRUE(has(add.output, "version-3 (PGP 2) key")) << add.output;
    EXPECT_EQ(readFile(path("pubring.pgp")), before);
}

// Decrypted text replaces the output only after gpg has vouched for all of
// it; a run that fails or is refused leaves the directory as it was.
TEST_F(Reading, OutputIsReplacedOnlyWhenDecryptionSucceeded) {
    writeFile(path("big.txt"), std::string(300000, 'b'));
    ASSERT_EQ(runPgp(dir, {"-e", "big.txt", "alice", "-o", "good.pgp"}).exitCode, 0);
    std::string message = readFile(path("good.pgp"));
    std::string tampered = message;
    // Flipping the lowest bit always gives a different byte (0x41 becomes 0x40) and keeps the
    // length, so the message is damaged in the middle and not cut short.
    tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 1);
    writeFile(path("bad.pgp"), tampered);
    // This is the name that good.pgp decrypts to without -o, so each case below has an older file
    // to lose.
    writeFile(path("good"), "older text");
    struct Case {
        std::vector<std::string> args;
        std::string answers, pass;
    };
    // In order: a damaged message with the right pass phrase, a sound one with the wrong pass
    // phrase, a "no" to replacing the file, and batch mode, where no answer is supplied.
    const Case cases[] = {
        {{"bad.pgp", "-o", "good"}, "", kAlicePass},
        {{"good.pgp"}, "", "wrong pass phrase"},
        {{"good.pgp"}, "n\n", kAlicePass},
        {{"+batchmode", "good.pgp"}, "", kAlicePass},
    };
    for (const auto& c : cases) {
        std::string before = snapshot(dir);
        Outcome run = runPgp(dir, c.args, c.answers, {c.pass});
        EXPECT_NE(run.exitCode, 0) << c.args[0] << run.output;
        EXPECT_EQ(snapshot(dir), before) << c.args[0];
    }
    // The same message and pass phrase as in the refused cases, now with a "yes": this shows that
    // it was the answer that held the output back, not the message.
    Outcome yes = runPgp(dir, {"good.pgp"}, "y\n", {kAlicePass});
    EXPECT_EQ(yes.exitCode, 0) << yes.output;
    EXPECT_EQ(readFile(path("good")), std::string(300000, 'b'));
}

TEST_F(Reading, ArmourAfterLongTextIsFound) {
    writeFile(path("note.txt"), "under the text\n");
    ASSERT_EQ(runPgp(dir, {"-ea", "note.txt", "alice"}).exitCode, 0);
    std::string mail;
    // Each line is 57 bytes, so the loop stops after 1755 lines, at 100035 bytes. The text ends in
    // a newline, which puts the armour header at the start of a line, where it has to be.
    while (mail.size() < 100000) {
        mail += "A long letter comes before the message, line after line.\n";
    }
    writeFile(path("mail.txt"), mail + readFile(path("note.asc")));
    Outcome read = runPgp(dir, {"mail.txt", "-o", "found.txt"}, "", {kAlicePass});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(readFile(path("found.txt")), "under the text\n");
}

// A signed message whose signer's key is not in the keyring: the text is
// written, the signature named as unchecked, and the exit status is 1.
TEST_F(Reading, MessageFromAnUnknownSignerIsWrittenWithAWarning) {
    // The key goes into the keyring of gpgHome, while pgp reads the one in `dir`, and so the
    // signer stays unknown to it. The empty pass phrase lets gpg sign below without being given
    // one.
    ASSERT_EQ(runGpg(gpgHome, {"--passphrase", "", "--quick-gen-key", "Carol <carol@example.org>",
                               "ed25519", "default", "0"})
                  .exitCode,
              0);
    writeFile(path("from-carol.txt"), "signed by a stranger\n");
    ASSERT_EQ(runGpg(gpgHome, {"-s", "-o", path("carol.pgp"), path("from-carol.txt")}).exitCode, 0);
    Outcome read = runPgp(dir, {"carol.pgp", "-o", "carol.txt"});
    EXPECT_EQ(read.exitCode, 1) << read.output;
    EXPECT_TRUE(has(read.output, "no public key")) << read.output;
    EXPECT_EQ(readFile(path("carol.txt")), "signed by a stranger\n");
}

// A command line and the text to wait for before Ctrl-C is typed.
struct Prompted {
    std::vector<std::string> args;
    std::string prompt;
};

// Ctrl-C while pgp waits for a pass phrase with echo off: echo comes back,
// and no file is made, changed or left behind.
TEST_F(Reading, CtrlCAtAPassPhrasePromptChangesNothing) {
    writeFile(path("plain.txt"), "keep me\n");
    ASSERT_EQ(runPgp(dir, {"-e", "plain.txt", "alice", "-o", "sealed.pgp"}).exitCode, 0);
    const Prompted cases[] = {
        {{"-c", "plain.txt"}, "Enter pass phrase:"},
        {{"sealed.pgp", "-o", "opened.txt"}, "Enter pass phrase:"},
        {{"-s", "plain.txt"}, "Enter pass phrase:"},
        {{"-kg"}, "Enter pass phrase:"},
    };
    for (const auto& c : cases) {
        std::string before = snapshot(dir);
        LivePgp pgp(dir, c.args);
        // Key generation asks other things first: the bare Return takes the first question's
        // default and the next line gives the user ID. Both can be typed ahead, since the terminal
        // holds them until pgp reads.
        if (c.args[0] == "-kg") {
            pgp.type("\rCarol <carol@example.org>\r");
        }
        ASSERT_TRUE(pgp.waitFor(c.prompt)) << c.args[0] << pgp.shown();
        EXPECT_FALSE(pgp.echoOn()) << c.args[0];
        // Byte 3 is what Ctrl-C sends; with signal keys enabled the terminal turns it into SIGINT
        // for the foreground processes, as it would for a person typing.
        pgp.type("\x03");
        Outcome out = pgp.finish();
        // 128 plus SIGINT's number, 2. The runner reports the same value whether pgp exits with
        // 130 or is killed by the signal.
        EXPECT_EQ(out.exitCode, 130) << c.args[0] << out.output;
        // Can still be asked after pgp has ended, because finish leaves the master side of the
        // terminal open until the LivePgp object is destroyed.
        EXPECT_TRUE(pgp.echoOn()) << c.args[0];
        EXPECT_EQ(snapshot(dir), before) << c.args[0];
    }
}

}  // namespace
}  // namespace pgptest
