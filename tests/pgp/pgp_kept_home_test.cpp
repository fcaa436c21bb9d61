// The GnuPG home kept for a key directory between commands: in step with
// changes that other programs make to the key directory's files, never
// trusted when it is reachable by others or was left without its state, and
// holding no more than the key directory does.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

class KeptHome : public KeyDirTest {
  protected:
    // The kept home whose state names this test's key directory.
    std::string keptHome() { return keptHomeOf(dir); }
    int mode(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
    std::string decrypt(const std::string& message) {
        ::unlink(path("out.txt").c_str());
        Outcome out = RunPgp(dir, {message, "-o", "out.txt"}, "", {kAlicePass});
        return out.exitCode == 0 ? readFile(path("out.txt")) : "failed: " + out.output;
    }
};

TEST_F(KeptHome, FollowsChangesMadeByOtherPrograms) {
    writeFile(path("m.txt"), "kept\n");
    ASSERT_EQ(RunPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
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
    EXPECT_TRUE(has(RunPgp(dir, {"-kv", "carol"}).output, "Carol")) << "new key seen";

    // secring.pgp emptied by hand: the kept home no longer decrypts.
    writeFile(path("secring.pgp"), "");
    EXPECT_NE(decrypt("m.pgp"), "kept\n");
}

TEST_F(KeptHome, OpenOrUnmarkedHomeIsRebuilt) {
    writeFile(path("m.txt"), "rebuilt\n");
    ASSERT_EQ(RunPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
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
        Outcome list = RunPgp(dir, {"-kv"}, "", bounded);
        EXPECT_EQ(list.exitCode, 0) << list.output;
        EXPECT_TRUE(has(list.output, "Alice Smith")) << list.output;
        waiting.type("\n");
        ASSERT_TRUE(waiting.waitFor("User id: ")) << waiting.shown();
        bounded.passphrases = {"dave pass"};
        Outcome other = RunPgp(dir, {"-kg"}, "\nDave <dave@example.org>\n", bounded);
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

}  // namespace
}  // namespace pgptest
