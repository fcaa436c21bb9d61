// Our pgp against the real GnuPG: keys made here, messages both ways with
// plain gpg, and the key commands checked through gpg's colon listings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

using PgpCommands = KeyDirTest;

// The public half is listed through the key directory's own files, but the secret keys are listed
// from gpgHome_, so ImportSecretIntoGpg has to run before that listing.
TEST_F(PgpCommands, KeyringsAreOpenPgpFilesThatGpgReads) {
    Outcome list = Gpg({"--list-keys"});
    EXPECT_TRUE(Has(list.output, "Alice Smith")) << list.output;
    EXPECT_TRUE(Has(list.output, "Bob Jones")) << list.output;
    ImportSecretIntoGpg();
    Outcome secret = RunGpg(gpgHome_, {"--with-colons", "--list-secret-keys"});
    EXPECT_TRUE(Has(secret.output, "sec:")) << secret.output;
    EXPECT_TRUE(Has(secret.output, "Alice Smith")) << secret.output;
    struct stat st {};
    ASSERT_EQ(::stat(Path("secring.pgp").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries; what remains must be read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PgpCommands, MessagesMadeHereAreReadByGpg) {
    WriteFile(Path("letter.txt"), "Dear Alice,\nall is well.\n");
    ImportSecretIntoGpg();
    // `output` is the name pgp makes from letter.txt by itself: armor gives .asc, a binary message
    // .pgp, a detached signature .sig. `detached` picks the gpg command that can check it.
    struct Case {
        std::vector<std::string> args;
        std::string output;
        bool detached;
    };
    const Case cases[] = {
        {{"-ea", "letter.txt", "alice"}, "letter.asc", false},
        {{"-s", "letter.txt"}, "letter.pgp", false},
        {{"-sta", "letter.txt"}, "letter.asc", false},
        {{"-sb", "letter.txt"}, "letter.sig", true},
    };
    // Two cases write letter.asc, and an output that exists brings up the overwrite question,
    // which gets no answer here. So each round first removes the file it is about to make.
    for (const auto& c : cases) {
        ::unlink(Path(c.output).c_str());
        Outcome made = RunPgp(dir_, c.args, "", {kAlicePass});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // A detached signature holds no text, so gpg needs the letter beside it. For the other
        // three, --decrypt also unwraps a message that is merely signed and checks its signature
        // on the way.
        Outcome check = c.detached ? Gpg({"--verify", Path(c.output), Path("letter.txt")})
                                   : Gpg({"--decrypt", Path(c.output)}, "", kAlicePass);
        EXPECT_EQ(check.exitCode, 0) << c.args[0] << check.output;
        // --verify prints no message text, so the detached case is let through here and rests on
        // the signature check below.
        EXPECT_TRUE(c.detached || Has(check.output, "all is well")) << check.output;
        // -ea encrypts without signing, so gpg has no signature to report for it.
        if (c.args[0] != "-ea") {
            EXPECT_TRUE(Has(check.output, "Good signature")) << check.output;
        }
    }
    ::unlink(Path("letter.pgp").c_str());
    // The -s case left a letter.pgp under the name that -c also writes, hence the removal just
    // before. No key takes part: both sides need just the shared phrase.
    Outcome conventional = RunPgp(dir_, {"-c", "letter.txt"}, "", {"shared secret"});
    ASSERT_EQ(conventional.exitCode, 0) << conventional.output;
    Outcome opened = RunGpg(gpgHome_, {"--decrypt", Path("letter.pgp")}, "", "shared secret");
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_TRUE(Has(opened.output, "all is well"));
}

TEST_F(PgpCommands, MessagesMadeByGpgAreReadHere) {
    WriteFile(Path("note.txt"), "from gpg\n");
    ImportSecretIntoGpg();
    // `pass` is what pgp needs to read the file. Empty means signed but not encrypted: pgp is then
    // given no pass phrase and must report a good signature.
    struct Case {
        std::vector<std::string> gpgArgs;
        std::string file;
        std::string pass;
    };
    const Case cases[] = {
        {{"--always-trust", "-e", "-r", "alice@example.org"}, "enc.pgp", kAlicePass},
        {{"-s", "-u", "alice@example.org"}, "signed.pgp", ""},
        {{"--clearsign", "-u", "alice@example.org"}, "clear.asc", ""},
        {{"-c"}, "conv.pgp", "gpg secret"},
    };
    for (const auto& c : cases) {
        auto args = c.gpgArgs;
        args.insert(args.end(), {"-o", Path(c.file), Path("note.txt")});
        // What gpg needs differs from what pgp needs. enc.pgp is made with the public key alone,
        // so gpg gets none; signed.pgp and clear.asc have an empty `pass` but need Alice's to
        // sign; conv.pgp uses "gpg secret" on both sides.
        std::string pass = c.file == "enc.pgp" ? "" : (c.pass.empty() ? kAlicePass : c.pass);
        ASSERT_EQ(Gpg(args, "", pass).exitCode, 0) << c.file;
        ::unlink(Path("out.txt").c_str());
        // out.txt from the round before is removed first, so the text compared below can come from
        // this run alone.
        Outcome read = RunPgp(dir_, {c.file, "-o", "out.txt"}, "",
                              c.pass.empty() ? std::vector<std::string>{} : std::vector{c.pass});
        EXPECT_EQ(read.exitCode, 0) << c.file << read.output;
        EXPECT_EQ(ReadFile(Path("out.txt")), "from gpg\n") << c.file;
        if (c.pass.empty()) {
            EXPECT_TRUE(Has(read.output, "Good signature")) << read.output;
        }
    }
    // pgp is handed just note.sig and looks for the signed text under that name less its
    // extension. That is why note.txt is renamed to note after signing; its bytes stay the same,
    // so the signature still fits.
    ASSERT_EQ(Gpg({"-b", "-u", "alice@example.org", "-o", Path("note.sig"), Path("note.txt")}, "",
                  kAlicePass)
                  .exitCode,
              0);
    ::rename(Path("note.txt").c_str(), Path("note").c_str());
    Outcome detached = RunPgp(dir_, {"note.sig"});
    EXPECT_EQ(detached.exitCode, 0) << detached.output;
    EXPECT_TRUE(Has(detached.output, "Good signature"));
}

// The steps build on each other in one key directory: Bob's key must stay in the keyring until the
// last one, and each change is checked through gpg before the next is made.
TEST_F(PgpCommands, ForeignKeyIsCertifiedSwitchedTrustedExtractedAndRemoved) {
    Outcome certify = RunPgp(dir_, {"-ks", "bob", "-u", "Alice", "Smith"}, "y\n", {kAlicePass});
    ASSERT_EQ(certify.exitCode, 0) << certify.output;
    Outcome sigs = Gpg({"--list-sigs", "bob@example.org"});
    EXPECT_TRUE(Has(sigs.output, "Alice Smith")) << sigs.output;

    // -kd is a switch: the same command with the same answer turns the key off the first time and
    // on again the second. gpg shows a disabled key by a D at the end of its capability field.
    ASSERT_EQ(RunPgp(dir_, {"-kd", "bob", Path("pubring.pgp")}, "y\n").exitCode, 0);
    EXPECT_TRUE(Has(Gpg({"--list-keys", "bob@example.org"}).output, "D::")) << "switched off";
    Outcome refused = RunPgp(dir_, {"-e", "x", "bob"});
    EXPECT_NE(refused.exitCode, 0);
    ASSERT_EQ(RunPgp(dir_, {"-kd", "bob", Path("pubring.pgp")}, "y\n").exitCode, 0);
    EXPECT_FALSE(Has(Gpg({"--list-keys", "bob@example.org"}).output, "D::")) << "switched on";

    // Answer 3 in pgp's question is stored as 4 on gpg's own scale. The trust database is named
    // outright because gpgHome_ would otherwise use its own.
    ASSERT_EQ(RunPgp(dir_, {"-ke", "bob", Path("pubring.pgp")}, "3\n").exitCode, 0);
    Outcome trust =
        RunGpg(gpgHome_, {"--trustdb-name", Path("trustdb.gpg"), "--export-ownertrust"});
    EXPECT_TRUE(Has(trust.output, ":4:")) << trust.output;  // marginal

    // User ids and file names may be several words without quotes: the first "Bob Jones" picks the
    // key, the second names the output, which becomes "Bob Jones.asc".
    ASSERT_EQ(RunPgp(dir_, {"-kxa", "Bob", "Jones", "Bob", "Jones", Path("pubring.pgp")}).exitCode,
              0);
    Outcome shown = RunGpg(gpgHome_, {"--show-keys", Path("Bob Jones.asc")});
    EXPECT_TRUE(Has(shown.output, "Bob Jones")) << shown.output;

    // One yes is enough for a key without a secret half; an own key takes two, as the next test
    // shows.
    Outcome removed = RunPgp(dir_, {"-kr", "Bob", "Jones", Path("pubring.pgp")}, "y\n");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(Has(Gpg({"--list-keys"}).output, "Bob Jones"));
    EXPECT_TRUE(Has(Gpg({"--list-keys"}).output, "Alice Smith"));
}

TEST_F(PgpCommands, OwnKeyIsRemovedWithItsSecretKeyAfterTwoYeses) {
    Outcome removed = RunPgp(dir_, {"-kr", "alice", Path("pubring.pgp")}, "y\ny\n");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(Has(Gpg({"--list-keys"}).output, "Alice Smith"));
    // What is left of secring.pgp is offered to a separate gpg home, whose listing then tells
    // whether Alice's secret key was still in it. The import may find nothing to take, so its exit
    // code is not checked.
    RunGpg(gpgHome_, {"--import", Path("secring.pgp")});
    EXPECT_FALSE(Has(RunGpg(gpgHome_, {"--list-secret-keys"}).output, "Alice"));
}

TEST_F(PgpCommands, WipeRemovesTheOriginalOnlyAfterTheOutputIsComplete) {
    WriteFile(Path("plain.txt"), "to be wiped\n");
    Outcome wiped = RunPgp(dir_, {"-ew", "plain.txt", "alice"});
    ASSERT_EQ(wiped.exitCode, 0) << wiped.output;
    EXPECT_FALSE(Exists(Path("plain.txt")));
    EXPECT_TRUE(Exists(Path("plain.pgp")));
    // Encrypting letter.pgp with wipe would write over itself: refused.
    std::string before = ReadFile(Path("plain.pgp"));
    Outcome same = RunPgp(dir_, {"-ew", "plain.pgp", "alice"});
    EXPECT_NE(same.exitCode, 0);
    // Equal bytes show that the refused command neither wiped the file nor began to write over it.
    EXPECT_EQ(ReadFile(Path("plain.pgp")), before);
}

TEST_F(PgpCommands, EyesOnlyMessageIsShownAndNeverWritten) {
    WriteFile(Path("secret.txt"), "for your eyes\n");
    ASSERT_EQ(RunPgp(dir_, {"-em", "secret.txt", "alice"}).exitCode, 0);
    ::unlink(Path("secret.txt").c_str());
    // The original was removed beforehand, so that a secret.txt found below could come just from
    // this command. Both names are checked: "secret" is the message file less its extension,
    // "secret.txt" the name stored inside.
    Outcome shown = RunPgp(dir_, {"secret.pgp"}, "y\ny\n", {kAlicePass});
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    EXPECT_TRUE(Has(shown.output, "for your eyes")) << shown.output;
    EXPECT_FALSE(Exists(Path("secret")));
    EXPECT_FALSE(Exists(Path("secret.txt")));
}

TEST_F(PgpCommands, HostileStoredNameIsNotFollowed) {
    WriteFile(Path("note.txt"), "hostile\n");
    // --set-filename puts a name of the sender's choice into the message, and -p asks pgp to use
    // it. Followed as it stands, this one would land one level above the key directory.
    ASSERT_EQ(Gpg({"--always-trust", "-e", "-r", "alice@example.org", "--set-filename",
                   "../escaped.txt", "-o", Path("msg.pgp"), Path("note.txt")})
                  .exitCode,
              0);
    Outcome kept = RunPgp(dir_, {"-p", "msg.pgp"}, "", {kAlicePass});
    EXPECT_EQ(kept.exitCode, 0) << kept.output;
    EXPECT_FALSE(Exists(dir_ + "/../escaped.txt"));
    EXPECT_EQ(ReadFile(Path("escaped.txt")), "hostile\n");  // its last part, beside FILE
    // A name with a leading dash could be taken for an option by other programs. It is dropped
    // whole, and dash.pgp less its extension gives the output name.
    ASSERT_EQ(Gpg({"--always-trust", "-e", "-r", "alice@example.org", "--set-filename", "-rf", "-o",
                   Path("dash.pgp"), Path("note.txt")})
                  .exitCode,
              0);
    Outcome dash = RunPgp(dir_, {"-p", "dash.pgp"}, "", {kAlicePass});
    EXPECT_EQ(dash.exitCode, 0) << dash.output;
    EXPECT_FALSE(Exists(Path("-rf")));
    EXPECT_EQ(ReadFile(Path("dash")), "hostile\n");
}

// A stored name that is hidden, or names a file of the key directory when
// FILE lies there, gives way to FILE less its extension, with a note.
TEST_F(PgpCommands, StoredNameNeverMakesHiddenOrKeyDirectoryFiles) {
    WriteFile(Path("note.txt"), "planted\n");
    ::mkdir(Path("sub").c_str(), 0700);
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
    // Most rounds share msg.pgp and its output, so both are removed at the end of each; otherwise
    // the next would meet an existing file.
    for (const auto& c : cases) {
        std::string before = ReadFile(Path("pubring.pgp")) + ReadFile(Path("secring.pgp"));
        std::string msg = c.where.empty() ? "msg.pgp" : c.where + "/msg.pgp";
        ASSERT_EQ(Gpg({"--always-trust", "-e", "-r", "alice@example.org", "--set-filename",
                       c.stored, "-o", Path(msg), Path("note.txt")})
                      .exitCode,
                  0);
        Outcome run = RunPgp(dir_, {"-p", msg}, "", {kAlicePass});
        EXPECT_EQ(run.exitCode, 0) << c.stored << run.output;
        EXPECT_EQ(ReadFile(Path(c.output)), "planted\n") << c.stored << " in " << c.where;
        // The note must appear exactly when the stored name was passed over. In sub/config.txt it
        // was used, so there the note must be missing.
        EXPECT_EQ(Has(run.output, "is not used"), c.output != "sub/config.txt") << run.output;
        // Just the dot names are tested for absence, since pubring.pgp and its like may rightly
        // exist in the key directory. For those, the comparison with `before` shows that the
        // keyrings were not overwritten.
        EXPECT_FALSE(Exists(Path(c.where + "/" + c.stored)) && c.stored[0] == '.') << c.stored;
        EXPECT_EQ(ReadFile(Path("pubring.pgp")) + ReadFile(Path("secring.pgp")), before);
        ::unlink(Path(c.output).c_str());
        ::unlink(Path(msg).c_str());
    }
    EXPECT_FALSE(Exists(Path("config.txt")));
}

TEST_F(PgpCommands, ExistingOutputIsOverwrittenOnlyAfterYes) {
    WriteFile(Path("doc.txt"), "new\n");
    WriteFile(Path("doc.pgp"), "old");
    Outcome no = RunPgp(dir_, {"-e", "doc.txt", "alice"}, "n\n");
    EXPECT_NE(no.exitCode, 0);
    EXPECT_EQ(ReadFile(Path("doc.pgp")), "old");
    // In batch mode an existing output is refused without an answer being typed.
    Outcome batch = RunPgp(dir_, {"+batchmode", "-e", "doc.txt", "alice"});
    EXPECT_NE(batch.exitCode, 0);
    EXPECT_EQ(ReadFile(Path("doc.pgp")), "old");
    Outcome yes = RunPgp(dir_, {"-e", "doc.txt", "alice"}, "y\n");
    EXPECT_EQ(yes.exitCode, 0) << yes.output;
    // Encryption gives different bytes on each run, so the test can ask no more than that the old
    // content is gone.
    EXPECT_NE(ReadFile(Path("doc.pgp")), "old");
}

TEST_F(PgpCommands, TamperedMessageLeavesNoOutput) {
    WriteFile(Path("t.txt"), std::string(4000, 'x'));
    ASSERT_EQ(RunPgp(dir_, {"-e", "t.txt", "alice"}).exitCode, 0);
    std::string data = ReadFile(Path("t.pgp"));
    // XOR with a nonzero value is sure to change the byte, whatever it was, and the length stays
    // the same.
    data[data.size() - 40] = static_cast<char>(data[data.size() - 40] ^ 0x55);
    WriteFile(Path("t.pgp"), data);
    ::unlink(Path("t.txt").c_str());
    Outcome bad = RunPgp(dir_, {"t.pgp"}, "", {kAlicePass});
    EXPECT_NE(bad.exitCode, 0) << bad.output;
    // Damage may show only at the end, when text has already been decrypted, so not even a partial
    // "t" may remain.
    EXPECT_FALSE(Exists(Path("t")));
}

TEST_F(PgpCommands, WrongPassPhraseFailsEveryTime) {
    WriteFile(Path("w.txt"), "guarded\n");
    ASSERT_EQ(RunPgp(dir_, {"-e", "w.txt", "alice"}).exitCode, 0);
    // A second try with the same wrong phrase shows that the first left nothing behind that would
    // open the message. The right phrase afterwards shows that the failures did no harm to the
    // key.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Outcome wrong = RunPgp(dir_, {"w.pgp", "-o", "w.out"}, "", {"not the pass phrase"});
        EXPECT_NE(wrong.exitCode, 0) << attempt << wrong.output;
        EXPECT_FALSE(Exists(Path("w.out"))) << attempt;
    }
    Outcome right = RunPgp(dir_, {"w.pgp", "-o", "w.out"}, "", {kAlicePass});
    EXPECT_EQ(right.exitCode, 0) << right.output;
}

TEST_F(PgpCommands, DamagedKeyringIsReportedAndLeftAlone) {
    WriteFile(Path("pubring.pgp"), "garbage, not a keyring");
    Outcome list = RunPgp(dir_, {"-kv"});
    EXPECT_NE(list.exitCode, 0);
    EXPECT_TRUE(Has(list.output, "damaged")) << list.output;
    // The damaged file must stay byte for byte, not be replaced by an empty keyring, so that its
    // owner can still try to recover it.
    EXPECT_EQ(ReadFile(Path("pubring.pgp")), "garbage, not a keyring");
}

}  // namespace
}  // namespace pgptest
