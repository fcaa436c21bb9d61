// Our pgp against the real GnuPG: keys made here, messages both ways with
// plain gpg, and the key commands checked through gpg's colon listings.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

using PgpCommands = KeyDirTest;

// Runs `body` in a child of this process, in a process group of its own,
// with descriptors 3 to 5 closed, so that the pipes made in it take the
// lowest numbers free; true when `body` returned true within a minute. The
// group is ended when it did not.
bool inChildWithLowDescriptorsFree(const std::function<bool()>& body) {
    // 600 polls with a sleep of 100 ms between them make up the minute.
    constexpr int kPatienceTenths = 600;
    const pid_t pid = ::fork();
    // The child leads a group whose number is its own pid, so the kill of -pid below also reaches
    // a gpg it started. It leaves through _exit, so neither exit handlers nor output buffers
    // copied by the fork run a second time.
    if (pid == 0) {
        ::setpgid(0, 0);
        // A new descriptor takes the lowest free number, so the first pipe made by `body` gets 3
        // and 4. Closing one that is not open merely returns an error.
        for (int fd = 3; fd <= 5; ++fd) {
            ::close(fd);
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    for (int tenths = 0; tenths < kPatienceTenths; ++tenths) {
        // With WNOHANG waitpid returns 0 while the child still runs. A child ended by a signal
        // counts as a failure, like one that exits with 1.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        ::usleep(100'000);
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

// The test's own gpg reads what it is given on standard input to its end,
// with or without a pass phrase on its own descriptor, whatever descriptors
// its pipes have: a message made from standard input is read back to the
// same text.
TEST_F(PgpCommands, GpgOfTheTestsReadsItsStandardInputToTheEnd) {
    const std::string text = "read to the end\n";
    // `make` turns the text into armoured output and `read` turns it back; an empty `pass` is the
    // case without a pass phrase.
    const struct {
        const char* what;
        std::vector<std::string> make, read;
        std::string pass;
    } cases[] = {
        {"armour", {"--enarmor"}, {"--dearmor"}, ""},
        {"conventional", {"--armor", "-c"}, {"-d"}, "word"},
    };
    for (const auto& c : cases) {
        // Gives its result as a bool instead of using EXPECT, because it also runs in a forked
        // child, where a failure recorded by gtest would be lost to the parent.
        const auto roundTrip = [&] {
            const Outcome made = runGpg(gpgHome, c.make, text, c.pass);
            if (made.exitCode != 0 || !has(made.output, "-----BEGIN PGP")) {
                return false;
            }
            const Outcome read = runGpg(gpgHome, c.read, made.output, c.pass);
            return read.exitCode == 0 && has(read.output, text);
        };
        EXPECT_TRUE(roundTrip()) << c.what;
        // The same round trip again, now with the low descriptor numbers free for its pipes.
        EXPECT_TRUE(inChildWithLowDescriptorsFree(roundTrip)) << c.what;
    }
}

TEST_F(PgpCommands, KeyringsAreOpenPgpFilesThatGpgReads) {
    Outcome list = gpg({"--list-keys"});
    EXPECT_TRUE(has(list.output, "Alice Smith")) << list.output;
    EXPECT_TRUE(has(list.output, "Bob Jones")) << list.output;
    importSecretIntoGpg();
    // In the colon listing a secret primary key has a record of type "sec", so the import must
    // have brought in secret material and not just the public half.
    Outcome secret = runGpg(gpgHome, {"--with-colons", "--list-secret-keys"});
    EXPECT_TRUE(has(secret.output, "sec:")) << secret.output;
    EXPECT_TRUE(has(secret.output, "Alice Smith")) << secret.output;
    struct stat st {};
    ASSERT_EQ(::stat(path("secring.pgp").c_str(), &st), 0);
    // The mask leaves the permission bits alone: the secret keyring may be read and written by its
    // owner and by nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PgpCommands, MessagesMadeHereAreReadByGpg) {
    writeFile(path("letter.txt"), "Dear Alice,\nall is well.\n");
    importSecretIntoGpg();
    struct Case {
        std::vector<std::string> args;
        std::string output;
        bool detached;
    };
    // A detached signature does not contain the text, so that case is checked with --verify
    // against letter.txt, the others with --decrypt. Two cases write letter.asc, which is why each
    // output is removed before it is made, or the second would meet an existing file.
    const Case cases[] = {
        {{"-ea", "letter.txt", "alice"}, "letter.asc", false},
        {{"-s", "letter.txt"}, "letter.pgp", false},
        {{"-sta", "letter.txt"}, "letter.asc", false},
        {{"-sb", "letter.txt"}, "letter.sig", true},
    };
    for (const auto& c : cases) {
        ::unlink(path(c.output).c_str());
        Outcome made = runPgp(dir, c.args, "", {kAlicePass});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        Outcome check = c.detached ? gpg({"--verify", path(c.output), path("letter.txt")})
                                   : gpg({"--decrypt", path(c.output)}, "", kAlicePass);
        EXPECT_EQ(check.exitCode, 0) << c.args[0] << check.output;
        // For the detached case gpg has no text to print, so only the exit code and the signature
        // line count.
        EXPECT_TRUE(c.detached || has(check.output, "all is well")) << check.output;
        // -ea encrypts without signing, so no signature line can be expected from it.
        if (c.args[0] != "-ea") {
            EXPECT_TRUE(has(check.output, "Good signature")) << check.output;
        }
    }
    ::unlink(path("letter.pgp").c_str());
    // Conventional encryption takes the default name letter.pgp too, so the file left by the -s
    // case is removed first.
    Outcome conventional = runPgp(dir, {"-c", "letter.txt"}, "", {"shared secret"});
    ASSERT_EQ(conventional.exitCode, 0) << conventional.output;
    Outcome opened = runGpg(gpgHome, {"--decrypt", path("letter.pgp")}, "", "shared secret");
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_TRUE(has(opened.output, "all is well"));
}

TEST_F(PgpCommands, MessagesMadeByGpgAreReadHere) {
    writeFile(path("note.txt"), "from gpg\n");
    importSecretIntoGpg();
    struct Case {
        std::vector<std::string> gpgArgs;
        std::string file;
        std::string pass;
    };
    // `pass` is what pgp needs to read the file. It is empty for the two signed messages, which
    // are checked with the public key alone, and also marks them as the ones that must report a
    // good signature.
    const Case cases[] = {
        {{"--always-trust", "-e", "-r", "alice@example.org"}, "enc.pgp", kAlicePass},
        {{"-s", "-u", "alice@example.org"}, "signed.pgp", ""},
        {{"--clearsign", "-u", "alice@example.org"}, "clear.asc", ""},
        {{"-c"}, "conv.pgp", "gpg secret"},
    };
    for (const auto& c : cases) {
        auto args = c.gpgArgs;
        args.insert(args.end(), {"-o", path(c.file), path("note.txt")});
        // The pass phrase for gpg's side differs from the one for reading: encrypting to Alice
        // needs none, the signed cases fall back to hers, and conv.pgp uses "gpg secret" on both
        // sides.
        std::string pass = c.file == "enc.pgp" ? "" : (c.pass.empty() ? kAlicePass : c.pass);
        ASSERT_EQ(gpg(args, "", pass).exitCode, 0) << c.file;
        ::unlink(path("out.txt").c_str());
        Outcome read = runPgp(dir, {c.file, "-o", "out.txt"}, "",
                              c.pass.empty() ? std::vector<std::string>{} : std::vector{c.pass});
        EXPECT_EQ(read.exitCode, 0) << c.file << read.output;
        EXPECT_EQ(readFile(path("out.txt")), "from gpg\n") << c.file;
        if (c.pass.empty()) {
            EXPECT_TRUE(has(read.output, "Good signature")) << read.output;
        }
    }
    ASSERT_EQ(gpg({"-b", "-u", "alice@example.org", "-o", path("note.sig"), path("note.txt")}, "",
                  kAlicePass)
                  .exitCode,
              0);
    ::rename(path("note.txt").c_str(), path("note").c_str());
    // Only the signature is named on the command line. The signed file was renamed to note, which
    // is note.sig less its extension, so pgp has to find it by that name.
    Outcome detached = runPgp(dir, {"note.sig"});
    EXPECT_EQ(detached.exitCode, 0) << detached.output;
    EXPECT_TRUE(has(detached.output, "Good signature"));
}

// The steps build on each other: Bob's key must be switched on again before the later ones, and
// its removal comes last.
TEST_F(PgpCommands, ForeignKeyIsCertifiedSwitchedTrustedExtractedAndRemoved) {
    Outcome certify = runPgp(dir, {"-ks", "bob", "-u", "Alice", "Smith"}, "y\n", {kAlicePass});
    ASSERT_EQ(certify.exitCode, 0) << certify.output;
    Outcome sigs = gpg({"--list-sigs", "bob@example.org"});
    EXPECT_TRUE(has(sigs.output, "Alice Smith")) << sigs.output;

    ASSERT_EQ(runPgp(dir, {"-kd", "bob", path("pubring.pgp")}, "y\n").exitCode, 0);
    // In gpg's colon listing a capital D in the capabilities field marks a disabled key; here it
    // ends the field, hence "D::".
    EXPECT_TRUE(has(gpg({"--list-keys", "bob@example.org"}).output, "D::")) << "switched off";
    Outcome refused = runPgp(dir, {"-e", "x", "bob"});
    EXPECT_NE(refused.exitCode, 0);
    // The same command switches the key back on, so -kd works as a toggle.
    ASSERT_EQ(runPgp(dir, {"-kd", "bob", path("pubring.pgp")}, "y\n").exitCode, 0);
    EXPECT_FALSE(has(gpg({"--list-keys", "bob@example.org"}).output, "D::")) << "switched on";

    ASSERT_EQ(runPgp(dir, {"-ke", "bob", path("pubring.pgp")}, "3\n").exitCode, 0);
    // The owner trust is read from the key directory's own trust database, not from the one in
    // gpg's home. The answer 3 given above is stored as the value 4.
    Outcome trust = runGpg(gpgHome, {"--trustdb-name", path("trustdb.gpg"), "--export-ownertrust"});
    EXPECT_TRUE(has(trust.output, ":4:")) << trust.output;  // marginal

    // The first "Bob Jones" is the user ID and the second the output file; words given apart are
    // joined with a space, which gives "Bob Jones.asc".
    ASSERT_EQ(runPgp(dir, {"-kxa", "Bob", "Jones", "Bob", "Jones", path("pubring.pgp")}).exitCode,
              0);
    Outcome shown = runGpg(gpgHome, {"--show-keys", path("Bob Jones.asc")});
    EXPECT_TRUE(has(shown.output, "Bob Jones")) << shown.output;

    Outcome removed = runPgp(dir, {"-kr", "Bob", "Jones", path("pubring.pgp")}, "y\n");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(has(gpg({"--list-keys"}).output, "Bob Jones"));
    // Guards against a removal that takes more than the key asked for.
    EXPECT_TRUE(has(gpg({"--list-keys"}).output, "Alice Smith"));
}

TEST_F(PgpCommands, OwnKeyIsRemovedWithItsSecretKeyAfterTwoYeses) {
    // One yes is for the public key and one for the secret key that goes with it.
    Outcome removed = runPgp(dir, {"-kr", "alice", path("pubring.pgp")}, "y\ny\n");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(has(gpg({"--list-keys"}).output, "Alice Smith"));
    // What is left of the secret keyring is loaded into gpg's home, so Alice's secret key would
    // show up in the list if it had stayed behind.
    runGpg(gpgHome, {"--import", path("secring.pgp")});
    EXPECT_FALSE(has(runGpg(gpgHome, {"--list-secret-keys"}).output, "Alice"));
}

TEST_F(PgpCommands, WipeRemovesTheOriginalOnlyAfterTheOutputIsComplete) {
    writeFile(path("plain.txt"), "to be wiped\n");
    Outcome wiped = runPgp(dir, {"-ew", "plain.txt", "alice"});
    ASSERT_EQ(wiped.exitCode, 0) << wiped.output;
    EXPECT_FALSE(exists(path("plain.txt")));
    EXPECT_TRUE(exists(path("plain.pgp")));
    // Encrypting letter.pgp with wipe would write over itself: refused.
    std::string before = readFile(path("plain.pgp"));
    // The output name is made by putting .pgp in place of the extension, so here it equals the
    // input. The command must fail before it writes or wipes anything, and the bytes are compared
    // to prove it.
    Outcome same = runPgp(dir, {"-ew", "plain.pgp", "alice"});
    EXPECT_NE(same.exitCode, 0);
    EXPECT_EQ(readFile(path("plain.pgp")), before);
}

TEST_F(PgpCommands, EyesOnlyMessageIsShownAndNeverWritten) {
    writeFile(path("secret.txt"), "for your eyes\n");
    ASSERT_EQ(runPgp(dir, {"-em", "secret.txt", "alice"}).exitCode, 0);
    ::unlink(path("secret.txt").c_str());
    Outcome shown = runPgp(dir, {"secret.pgp"}, "y\ny\n", {kAlicePass});
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    EXPECT_TRUE(has(shown.output, "for your eyes")) << shown.output;
    // Both names the text could have been written under are checked: secret.pgp less its
    // extension, and the original name, which was unlinked above so that only pgp could have
    // brought it back.
    EXPECT_FALSE(exists(path("secret")));
    EXPECT_FALSE(exists(path("secret.txt")));
}

TEST_F(PgpCommands, HostileStoredNameIsNotFollowed) {
    writeFile(path("note.txt"), "hostile\n");
    // --set-filename puts a name of the sender's choice into the message, and -p asks pgp to use
    // that name for its output.
    ASSERT_EQ(gpg({"--always-trust", "-e", "-r", "alice@example.org", "--set-filename",
                   "../escaped.txt", "-o", path("msg.pgp"), path("note.txt")})
                  .exitCode,
              0);
    Outcome kept = runPgp(dir, {"-p", "msg.pgp"}, "", {kAlicePass});
    EXPECT_EQ(kept.exitCode, 0) << kept.output;
    EXPECT_FALSE(exists(dir + "/../escaped.txt"));
    EXPECT_EQ(readFile(path("escaped.txt")), "hostile\n");  // its last part, beside FILE
    ASSERT_EQ(gpg({"--always-trust", "-e", "-r", "alice@example.org", "--set-filename", "-rf", "-o",
                   path("dash.pgp"), path("note.txt")})
                  .exitCode,
              0);
    Outcome dash = runPgp(dir, {"-p", "dash.pgp"}, "", {kAlicePass});
    EXPECT_EQ(dash.exitCode, 0) << dash.output;
    EXPECT_FALSE(exists(path("-rf")));
    // A stored name that starts with a dash could be taken for options by later commands, so the
    // output is named after dash.pgp instead.
    EXPECT_EQ(readFile(path("dash")), "hostile\n");
}

// A stored name that is hidden, or names a file of the key directory when
// FILE lies there, gives way to FILE less its extension, with a note.
TEST_F(PgpCommands, StoredNameNeverMakesHiddenOrKeyDirectoryFiles) {
    writeFile(path("note.txt"), "planted\n");
    ::mkdir(path("sub").c_str(), 0700);
    struct Case {
        std::string stored, where;  // `where`: FILE's directory under the key directory
        std::string output;         // the file made
    };
    const Case cases[] = {
        {".bashrc", "", "msg"},
        {".bashrc", "sub", "sub/msg"},
        {"pubring.pgp", "", "msg"},
        {"secring.pgp", "", "msg"},
        {"trustdb.gpg", "", "msg"},
        {"config.txt", "", "msg"},
        {"config.txt", "sub", "sub/config.txt"},  // not the key directory: used
    };
    for (const auto& c : cases) {
        // Both keyrings are joined into one string before each case, so a single comparison
        // afterwards shows a change in either.
        std::string before = readFile(path("pubring.pgp")) + readFile(path("secring.pgp"));
        std::string msg = c.where.empty() ? "msg.pgp" : c.where + "/msg.pgp";
        ASSERT_EQ(gpg({"--always-trust", "-e", "-r", "alice@example.org", "--set-filename",
                       c.stored, "-o", path(msg), path("note.txt")})
                      .exitCode,
                  0);
        Outcome run = runPgp(dir, {"-p", msg}, "", {kAlicePass});
        EXPECT_EQ(run.exitCode, 0) << c.stored << run.output;
        EXPECT_EQ(readFile(path(c.output)), "planted\n") << c.stored << " in " << c.where;
        // The note must appear exactly when the stored name was turned down, which is in every
        // case but the last.
        EXPECT_EQ(has(run.output, "is not used"), c.output != "sub/config.txt") << run.output;
        // Limited to hidden names, because a stored name such as pubring.pgp belongs to a file
        // that rightly exists in the key directory.
        EXPECT_FALSE(exists(path(c.where + "/" + c.stored)) && c.stored[0] == '.') << c.stored;
        EXPECT_EQ(readFile(path("pubring.pgp")) + readFile(path("secring.pgp")), before);
        ::unlink(path(c.output).c_str());
        ::unlink(path(msg).c_str());
    }
    EXPECT_FALSE(exists(path("config.txt")));
}

TEST_F(PgpCommands, ExistingOutputIsOverwrittenOnlyAfterYes) {
    writeFile(path("doc.txt"), "new\n");
    writeFile(path("doc.pgp"), "old");
    Outcome no = runPgp(dir, {"-e", "doc.txt", "alice"}, "n\n");
    EXPECT_NE(no.exitCode, 0);
    EXPECT_EQ(readFile(path("doc.pgp")), "old");
    // In batch mode nobody can be asked, so an existing output counts as a no and the command
    // fails.
    Outcome batch = runPgp(dir, {"+batchmode", "-e", "doc.txt", "alice"});
    EXPECT_NE(batch.exitCode, 0);
    EXPECT_EQ(readFile(path("doc.pgp")), "old");
    Outcome yes = runPgp(dir, {"-e", "doc.txt", "alice"}, "y\n");
    EXPECT_EQ(yes.exitCode, 0) << yes.output;
    EXPECT_NE(readFile(path("doc.pgp")), "old");
}

TEST_F(PgpCommands, TamperedMessageLeavesNoOutput) {
    writeFile(path("t.txt"), std::string(4000, 'x'));
    ASSERT_EQ(runPgp(dir, {"-e", "t.txt", "alice"}).exitCode, 0);
    std::string data = readFile(path("t.pgp"));
    // XOR with a value other than zero always changes the byte (0x00 becomes 0x55, for example)
    // and keeps the length, so the damage lies in the content and the file is not cut short.
    data[data.size() - 40] = static_cast<char>(data[data.size() - 40] ^ 0x55);
    writeFile(path("t.pgp"), data);
    ::unlink(path("t.txt").c_str());
    Outcome bad = runPgp(dir, {"t.pgp"}, "", {kAlicePass});
    EXPECT_NE(bad.exitCode, 0) << bad.output;
    // The plaintext would have been named t, from t.pgp; not even a part of it may stay once the
    // damage is found.
    EXPECT_FALSE(exists(path("t")));
}

TEST_F(PgpCommands, WrongPassPhraseFailsEveryTime) {
    writeFile(path("w.txt"), "guarded\n");
    ASSERT_EQ(runPgp(dir, {"-e", "w.txt", "alice"}).exitCode, 0);
    // The second attempt shows that the first left nothing behind, such as a remembered key, that
    // would let a wrong pass phrase through.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Outcome wrong = runPgp(dir, {"w.pgp", "-o", "w.out"}, "", {"not the pass phrase"});
        EXPECT_NE(wrong.exitCode, 0) << attempt << wrong.output;
        EXPECT_FALSE(exists(path("w.out"))) << attempt;
    }
    // The right pass phrase opens the same file, so the failures above came from the pass phrase
    // and not from the message.
    Outcome right = runPgp(dir, {"w.pgp", "-o", "w.out"}, "", {kAlicePass});
    EXPECT_EQ(right.exitCode, 0) << right.output;
}

TEST_F(PgpCommands, DamagedKeyringIsReportedAndLeftAlone) {
    writeFile(path("pubring.pgp"), "garbage, not a keyring");
    Outcome list = runPgp(dir, {"-kv"});
    EXPECT_NE(list.exitCode, 0);
    EXPECT_TRUE(has(list.output, "damaged")) << list.output;
    // The damaged file must keep its exact bytes, so that its owner can still try to rescue it.
    EXPECT_EQ(readFile(path("pubring.pgp")), "garbage, not a keyring");
}

}  // namespace
}  // namespace pgptest
