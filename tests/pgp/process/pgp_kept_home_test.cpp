// The GnuPG home kept for a key directory between commands: in step with
// changes that other programs make to the key directory's files, never
// trusted when it is reachable by others or was left without its state, and
// holding no more than the key directory does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

class KeptHome : public KeyDirTest {
  protected:
    int mode(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
    // A key pair made by gpg in the test's own home; its public key goes to
    // NAME.asc in the key directory.
    void makeKey(const std::string& name) {
        ASSERT_EQ(runGpg(gpgHome, {"--passphrase", "", "--quick-gen-key",
                                   name + " <" + name + "@example.org>", "ed25519", "default", "0"})
                      .exitCode,
                  0);
        writeFile(path(name + ".asc"), runGpg(gpgHome, {"--armor", "--export", name}).output);
    }
    // Bob's fingerprint, as gpg lists it with `ring`'s options.
    std::string bobFingerprint(std::vector<std::string> ring) {
        ring.insert(ring.end(), {"--with-colons", "--fingerprint", "bob@example.org"});
        const std::string listing = runGpg(gpgHome, ring).output;
        const size_t fpr = listing.find("\nfpr:");
        return fpr == std::string::npos
                   ? ""
                   : listing.substr(fpr + 13, listing.find(':', fpr + 13) - fpr - 13);
    }
    std::string decrypt(const std::string& message) {
        ::unlink(path("out.txt").c_str());
        Outcome out = runPgp(dir, {message, "-o", "out.txt"}, "", {kAlicePass});
        return out.exitCode == 0 ? readFile(path("out.txt")) : "failed: " + out.output;
    }
};

TEST_F(KeptHome, FollowsChangesMadeByOtherPrograms) {
    writeFile(path("m.txt"), "kept\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    EXPECT_EQ(decrypt("m.pgp"), "kept\n");
    std::string home = keptHome();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(mode(home), 0700);

    // A key put into pubring.pgp by gpg itself is seen at once.
    ASSERT_EQ(runGpg(gpgHome, {"--passphrase", "", "--quick-gen-key", "Carol <carol@example.org>",
                               "default", "default", "0"})
                  .exitCode,
              0);
    writeFile(path("carol.asc"), runGpg(gpgHome, {"--armor", "--export", "carol"}).output);
    ASSERT_EQ(gpg({"--import", path("carol.asc")}).exitCode, 0);
    EXPECT_TRUE(has(runPgp(dir, {"-kv", "carol"}).output, "Carol")) << "new key seen";

    // secring.pgp emptied by hand: the kept home no longer decrypts.
    writeFile(path("secring.pgp"), "");
    EXPECT_NE(decrypt("m.pgp"), "kept\n");
}

TEST_F(KeptHome, OpenOrUnmarkedHomeIsRebuilt) {
    writeFile(path("m.txt"), "rebuilt\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    ASSERT_EQ(decrypt("m.pgp"), "rebuilt\n");
    std::string home = keptHome();
    ASSERT_FALSE(home.empty());
    struct Case {
        const char* what;
        int mode;
        bool dropState;
    };
    const Case cases[] = {
        {"reachable by others", 0755, false},
        {"left without its state, as a killed command leaves it", 0700, true},
    };
    for (const auto& c : cases) {
        ::chmod(home.c_str(), static_cast<mode_t>(c.mode));
        writeFile(home + "/planted", "not ours");
        if (c.dropState) {
            ::unlink((home + "/tambrilo-state").c_str());
        }
        EXPECT_EQ(decrypt("m.pgp"), "rebuilt\n") << c.what;
        EXPECT_EQ(mode(home), 0700) << c.what;
        EXPECT_FALSE(exists(home + "/planted")) << c.what;
    }
}

// gpg's memory statistics name how many of the signatures it met it took as
// checked from the keyring's own marks: {met, taken as checked}.
std::pair<int, int> signaturesMarked(const std::string& gpgHome, const std::string& keyring) {
    std::string text =
        runGpg(gpgHome, {"--no-default-keyring", "--keyring", "gnupg-ring:" + keyring, "--debug",
                         "memstat", "--list-keys"})
            .output;
    int total = -1, cached = -1;
    size_t at = text.find("sig_cache: total=");
    if (at != std::string::npos) {
        std::sscanf(text.c_str() + at, "sig_cache: total=%d cached=%d", &total, &cached);
    }
    return {total, cached};
}

TEST_F(KeptHome, KeyringCopyHasItsSignaturesCheckedOnce) {
    // pubring.pgp as gpg exports it, without its marks of checked signatures
    // (as a keyring that PGP 2 wrote, or a key that gpg made in place).
    std::vector<std::string> args = keyDirArgs(dir);
    args.insert(args.end(), {"--output", path("exported.pgp"), "--export"});
    ASSERT_EQ(runGpg(gpgHome, args).exitCode, 0);
    ASSERT_EQ(::rename(path("exported.pgp").c_str(), path("pubring.pgp").c_str()), 0);
    ASSERT_EQ(signaturesMarked(gpgHome, path("pubring.pgp")).second, 0);

    ASSERT_EQ(runPgp(dir, {"-kv"}).exitCode, 0);
    std::string home = keptHome();
    ASSERT_FALSE(home.empty());
    auto [met, marked] = signaturesMarked(gpgHome, home + "/pubring.pgp");
    EXPECT_GT(met, 0);
    EXPECT_EQ(marked, met) << "gpg checks these signatures again in every command";
}

// A key directory as PGP 2 left it, without a trust database: the one gpg
// makes in the home lasts from command to command, and is made again (every
// key checked anew) once another program has changed the keyring.
TEST_F(KeptHome, GnupgsOwnTrustDatabaseLastsWhileTheKeyringDoes) {
    ::unlink(path("trustdb.gpg").c_str());
    writeFile(path("m.txt"), "to bob\n");
    // When it was last written: one made again is written anew.
    auto trustWritten = [this] {
        struct stat st {};
        return ::stat((keptHome() + "/trustdb.gpg").c_str(), &st) == 0
                   ? st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec
                   : 0LL;
    };
    Outcome uncertified = runPgp(dir, {"+batchmode", "+force", "-e", "m.txt", "bob"});
    EXPECT_TRUE(has(uncertified.output, "not certified by anyone you trust")) << uncertified.output;
    const long long made = trustWritten();
    ASSERT_NE(made, 0);
    ASSERT_EQ(runPgp(dir, {"-kv"}).exitCode, 0);
    EXPECT_EQ(trustWritten(), made) << "made again";
    EXPECT_FALSE(exists(path("trustdb.gpg")));

    // Alice certifies Bob with gpg itself, its trust database elsewhere.
    importSecretIntoGpg();
    std::vector<std::string> ring = {"--no-default-keyring", "--keyring",
                                     "gnupg-ring:" + path("pubring.pgp"), "--trustdb-name",
                                     gpgHome + "/trustdb.gpg"};
    std::vector<std::string> sign = ring;
    sign.insert(sign.end(), {"-u", "alice@example.org", "--quick-sign-key", bobFingerprint(ring)});
    ASSERT_EQ(runGpg(gpgHome, sign, "", kAlicePass).exitCode, 0);
    Outcome certified = runPgp(dir, {"+batchmode", "+force", "-e", "m.txt", "bob"});
    EXPECT_EQ(certified.exitCode, 0) << certified.output;
    EXPECT_FALSE(has(certified.output, "not certified by anyone you trust")) << certified.output;
}

// Commands at once on one key directory, through its one kept home, lose no
// update.
TEST_F(KeptHome, CommandsAtOnceLoseNoUpdate) {
    const std::vector<std::string> names = {"Carol", "Dave", "Erin", "Frank"};
    for (const auto& n : names) {
        ASSERT_EQ(runGpg(gpgHome, {"--passphrase", "", "--quick-gen-key",
                                   n + " <" + n + "@example.org>", "default", "default", "0"})
                      .exitCode,
                  0);
        writeFile(path(n + ".asc"), runGpg(gpgHome, {"--armor", "--export", n}).output);
    }
    std::vector<std::unique_ptr<LivePgp>> running;
    for (const auto& n : names) {
        running.push_back(
            std::make_unique<LivePgp>(dir, std::vector<std::string>{"-ka", n + ".asc"}));
    }
    for (auto& p : running) {
        Outcome out = p->finish();
        EXPECT_EQ(out.exitCode, 0) << out.output;
    }
    std::string listing = gpg({"--list-keys"}).output;
    for (const auto& n : names) {
        EXPECT_TRUE(has(listing, n + " <")) << n << listing;
    }
    EXPECT_TRUE(has(listing, "Alice Smith"));
}

// A command that waits for the key directory's lock says so, and goes on
// once the lock is free.
TEST_F(KeptHome, WaitForTheLockIsNamed) {
    int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    LivePgp pgp(dir, {"-kv"});
    EXPECT_TRUE(pgp.waitFor("Waiting for another pgp command in " + dir)) << pgp.shown();
    ::close(held);
    Outcome out = pgp.finish();
    EXPECT_EQ(out.exitCode, 0) << out.output;
    EXPECT_TRUE(has(out.output, "Alice Smith")) << out.output;
}

// A command waiting for an answer holds no lock; one that finds the keyrings
// changed meanwhile by another command changes nothing.
TEST_F(KeptHome, NoLockIsHeldWhileAQuestionWaits) {
    PgpOptions bounded;
    bounded.runUnder = {"timeout", "20"};  // a lock held at the question would block it
    {
        LivePgp waiting(dir, {"-kg"}, PgpOptions{{"carol pass"}, 0, {}, "", {}});
        ASSERT_TRUE(waiting.waitFor("Choose 1, 2 or 3")) << waiting.shown();
        Outcome list = runPgp(dir, {"-kv"}, "", bounded);
        EXPECT_EQ(list.exitCode, 0) << list.output;
        EXPECT_TRUE(has(list.output, "Alice Smith")) << list.output;
        waiting.type("\n");
        ASSERT_TRUE(waiting.waitFor("User id: ")) << waiting.shown();
        bounded.passphrases = {"dave pass"};
        Outcome other = runPgp(dir, {"-kg"}, "\nDave <dave@example.org>\n", bounded);
        EXPECT_EQ(other.exitCode, 0) << other.output;
        waiting.type("Carol <carol@example.org>\n");
        Outcome refused = waiting.finish();
        EXPECT_NE(refused.exitCode, 0) << refused.output;
        EXPECT_TRUE(has(refused.output, "Another pgp command changed the keyrings"))
            << refused.output;
    }
    for (const char* ring : {"pubring.pgp", "secring.pgp"}) {
        std::string data = readFile(path(ring));
        EXPECT_TRUE(has(data, "Dave <dave@example.org>")) << ring;
        EXPECT_FALSE(has(data, "Carol <carol@example.org>")) << ring;
    }
}

// A change refused because another command changed the keyrings while this
// one waited for an answer leaves nothing behind: the next command, with the
// kept home, writes the key directory as the other command left it, and the
// refused one never says it removed or switched off the key.
TEST_F(KeptHome, RefusedChangeLeavesNothingForTheNextCommand) {
    makeKey("Carol");
    makeKey("Dave");
    struct Case {
        std::vector<std::string> args;
        std::string question;
        std::string neverSaid;
    };
    const Case cases[] = {
        {{"-kr", "bob"}, "Are you sure you want to remove this key", "Key removed"},
        {{"-kd", "bob"}, "Switch this key off", "Key switched off"},
    };
    const std::string fresh = makeTempDir("pgpf-");
    copyTree(dir, fresh);
    for (const auto& c : cases) {
        removeTree(dir);
        ::mkdir(dir.c_str(), 0700);
        copyTree(fresh, dir);
        ASSERT_EQ(runPgp(dir, {"-kv"}).exitCode, 0);  // the kept home in step
        {
            LivePgp waiting(dir, c.args);
            ASSERT_TRUE(waiting.waitFor(c.question)) << waiting.shown();
            Outcome other = runPgp(dir, {"-ka", "Carol.asc"});
            EXPECT_EQ(other.exitCode, 0) << other.output;
            waiting.type("y\n");
            Outcome refused = waiting.finish();
            EXPECT_NE(refused.exitCode, 0) << refused.output;
            EXPECT_TRUE(has(refused.output, "Another pgp command changed the keyrings"))
                << refused.output;
            EXPECT_FALSE(has(refused.output, c.neverSaid)) << refused.output;
        }
        Outcome next = runPgp(dir, {"-ka", "Dave.asc"});
        EXPECT_EQ(next.exitCode, 0) << next.output;
        std::string listing = gpg({"--list-keys"}).output;
        for (const char* name : {"Alice Smith", "Bob Jones", "Carol <", "Dave <"}) {
            EXPECT_TRUE(has(listing, name)) << c.args[0] << ": " << name << "\n" << listing;
        }
        EXPECT_FALSE(has(gpg({"--list-keys", "bob@example.org"}).output, "D::"))
            << c.args[0] << ": Bob switched off";
    }
    removeTree(fresh);
}

// A keyring rewritten in place, to the same size and with its modification
// time put back, is read again: its change time tells.
TEST_F(KeptHome, KeyringRewrittenInPlaceWithItsTimePutBackIsReadAgain) {
    ASSERT_TRUE(has(runPgp(dir, {"-kv"}).output, "Bob Jones <"));
    std::string ring = readFile(path("pubring.pgp"));
    size_t at = ring.find("Bob Jones <");
    ASSERT_NE(at, std::string::npos);
    ring.replace(at, 9, "Bob Jonez");
    struct stat was {};
    ASSERT_EQ(::stat(path("pubring.pgp").c_str(), &was), 0);
    writeFile(path("pubring.pgp"), ring);  // in place: the same inode
    const timespec times[] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("pubring.pgp").c_str(), times, 0), 0);
    struct stat now {};
    ASSERT_EQ(::stat(path("pubring.pgp").c_str(), &now), 0);
    ASSERT_EQ(now.st_ino, was.st_ino);
    ASSERT_EQ(now.st_size, was.st_size);

    Outcome list = runPgp(dir, {"-kv"});
    EXPECT_TRUE(has(list.output, "Bob Jonez <")) << list.output;
    EXPECT_FALSE(has(list.output, "Bob Jones <")) << list.output;
}

// The root of the kept homes, set to another mode by its owner, is set back
// to 0700 and used, with no note on every command.
TEST_F(KeptHome, RootLeftAtAnotherModeIsRepaired) {
    ASSERT_EQ(runPgp(dir, {"-kv"}).exitCode, 0);
    std::string root = keptHomesRoot();
    for (int wrong : {0755, 0750, 0711, 0777}) {
        ASSERT_EQ(::chmod(root.c_str(), static_cast<mode_t>(wrong)), 0);
        for (int run = 0; run < 2; ++run) {
            Outcome list = runPgp(dir, {"-kv"});
            EXPECT_EQ(list.exitCode, 0) << list.output;
            EXPECT_FALSE(has(list.output, "not a private directory")) << wrong << list.output;
        }
        EXPECT_EQ(mode(root), 0700) << wrong;
        EXPECT_FALSE(keptHome().empty()) << wrong;
    }
}

// The lock stays held while a pass phrase is awaited (it is asked in the
// middle of a gpg run in the kept home), and a command that waits for it
// says so after a second and gives up at the end of its patience (a minute;
// TAMBRILO_PGP_LOCK_WAIT seconds here), naming the key directory.
TEST_F(KeptHome, LockIsHeldAtAPassPhraseAndAWaitForItEnds) {
    writeFile(path("m.txt"), "signed\n");
    LivePgp signing(dir, {"-s", "m.txt"});
    ASSERT_TRUE(signing.waitFor("Enter pass phrase: ")) << signing.shown();
    PgpOptions patience;
    patience.env = {"TAMBRILO_PGP_LOCK_WAIT=3"};
    patience.runUnder = {"timeout", "30"};  // without an end to the wait, it would hang
    Outcome waited = runPgp(dir, {"-kv"}, "", patience);
    EXPECT_EQ(waited.exitCode, 1) << waited.output;
    EXPECT_TRUE(has(waited.output, "Waiting for another pgp command in " + dir)) << waited.output;
    EXPECT_TRUE(has(waited.output, "kept the key directory " + dir + " locked for 3 seconds"))
        << waited.output;
    EXPECT_FALSE(has(waited.output, "Alice Smith")) << waited.output;
    signing.type(kAlicePass + "\n");
    Outcome signedOut = signing.finish();
    EXPECT_EQ(signedOut.exitCode, 0) << signedOut.output;
    EXPECT_TRUE(exists(path("m.txt.pgp")) || exists(path("m.pgp"))) << signedOut.output;
}

}  // namespace
}  // namespace pgptest
