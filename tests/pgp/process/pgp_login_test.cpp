// pgp as it runs on a login, where GnuPG keeps an agent's sockets below
// /run/user/UID/gnupg/ (the login half of the run) and where there is no
// runtime directory (the other half): no agent outlives a command, whichever
// way it ends; copies of secret keys stay only in a runtime directory in
// memory, and go with the key directory; keys brought over from GnuPG are
// one's own; the revocation certificate of a new key is kept in the key
// directory; an agent that fails is told apart from a key GnuPG cannot use.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

constexpr const char* kNotCertified = "not certified by anyone you trust";
const std::string kLeePass = "lee pass";

class Login : public KeyDirTest {
  protected:
    void SetUp() override {
        KeyDirTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        work = makeTempDir("pgpw-");
    }
    void TearDown() override {
        if (!work.empty()) {
            removeTree(work);
        }
        KeyDirTest::TearDown();
    }
    // Lee's key made by gpg, its public and secret halves exported into the
    // work directory (lee.asc, lee.sec); gpg's agent is ended.
    void makeLee() {
        ASSERT_EQ(runGpg(gpgHome, {"--passphrase", kLeePass, "--quick-gen-key",
                                   "Lee <lee@example.org>", "default", "default", "0"})
                      .exitCode,
                  0);
        writeFile(work + "/lee.asc", runGpg(gpgHome, {"--armor", "--export", "lee"}).output);
        writeFile(work + "/lee.sec",
                  runGpg(gpgHome, {"--export-secret-keys", "lee"}, "", kLeePass).output);
        stopAgent(gpgHome);
    }
    // A fresh key directory; removed at the end.
    std::string freshKeyDir() {
        std::string keys = work + "/keys" + std::to_string(++made_);
        EXPECT_EQ(::mkdir(keys.c_str(), 0700), 0);
        return keys;
    }

    std::string work;

  private:
    int made_ = 0;
};

// The fault a login showed: every agent a command starts ends with it, so
// that the next command's import into the home it rebuilds is not met by an
// agent of the last one.
TEST_F(Login, NoAgentOutlivesACommand) {
    makeLee();
    std::string keys = freshKeyDir();
    writeFile(keys + "/m.txt", "to myself\n");
    const std::vector<std::string> commands[] = {
        {"-ka", work + "/lee.asc"},
        {"-ka", work + "/lee.sec", "secring.pgp"},
        {"+force", "-s", "m.txt"},
        {"+force", "-s", "m.txt"},
        {"+force", "-s", "m.txt"},
        {"+batchmode", "+force", "-e", "m.txt", "lee"},
        {"+force", "m.pgp", "-o", "back.txt"},
    };
    for (const auto& args : commands) {
        Outcome out = runPgp(keys, args, "", {kLeePass});
        EXPECT_EQ(out.exitCode, 0) << args[1] << out.output;
        auto agents = liveAgents();
        EXPECT_TRUE(agents.empty()) << args[1] << ": " << agents.front();
    }
    EXPECT_EQ(readFile(keys + "/back.txt"), "to myself\n");
}

TEST_F(Login, EveryWayOutEndsTheAgent) {
    writeFile(path("m.txt"), "ways out\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    std::string tampered = readFile(path("m.pgp"));
    tampered[tampered.size() - 20] = static_cast<char>(tampered[tampered.size() - 20] ^ 0x55);
    writeFile(path("bad.pgp"), tampered);
    writeFile(path("taken.txt"), "there already\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> passphrases;
        std::string answers;
        int signal;         // sent at the pass-phrase prompt, when not 0
        std::string typed;  // typed at each pass-phrase prompt
        int prompts;        // how many prompts to answer with `typed`
    };
    const Case cases[] = {
        {"success", {"+force", "m.pgp", "-o", "out.txt"}, {kAlicePass}, "", 0, "", 0},
        {"refusal", {"m.pgp", "-o", "taken.txt"}, {kAlicePass}, "n\n", 0, "", 0},
        {"error", {"+force", "bad.pgp", "-o", "out.txt"}, {kAlicePass}, "", 0, "", 0},
        {"Ctrl-C", {"+force", "m.pgp", "-o", "out.txt"}, {}, "", 0, "\x03", 1},
        {"SIGTERM", {"+force", "m.pgp", "-o", "out.txt"}, {}, "", SIGTERM, "", 1},
        {"three wrong pass phrases",
         {"+force", "m.pgp", "-o", "out.txt"},
         {},
         "",
         0,
         "not it\r",
         3},
    };
    for (const auto& c : cases) {
        LivePgp pgp(dir, c.args, PgpOptions{c.passphrases, 0, {}, "", {}});
        pgp.type(c.answers);
        for (int i = 1; i <= c.prompts; ++i) {
            ASSERT_TRUE(pgp.waitFor("Enter pass phrase:", i)) << c.what << pgp.shown();
            if (c.signal != 0) {
                pgp.signal(c.signal);
            } else {
                pgp.type(c.typed);
            }
        }
        Outcome out = pgp.finish();
        EXPECT_EQ(out.exitCode == 0, std::string(c.what) == "success") << c.what << out.output;
        auto agents = liveAgents();
        EXPECT_TRUE(agents.empty()) << c.what << ": " << agents.front();
    }
    EXPECT_EQ(readFile(path("taken.txt")), "there already\n");
}

// The README's way over from GnuPG copies the exported keyrings and no trust
// database: the key is one's own all the same, unless its trust was set.
TEST_F(Login, KeysBroughtOverFromGnuPGAreOnesOwn) {
    makeLee();
    for (bool trustSet : {false, true}) {
        std::string keys = freshKeyDir();
        writeFile(keys + "/pubring.pgp", runGpg(gpgHome, {"--export", "lee"}).output);
        if (trustSet) {
            ASSERT_EQ(runPgp(keys, {"-ke", "lee"}, "2\n").exitCode, 0);  // trusted: no
        }
        writeFile(keys + "/secring.pgp",
                  runGpg(gpgHome, {"--export-secret-keys", "lee"}, "", kLeePass).output);
        stopAgent(gpgHome);
        writeFile(keys + "/m.txt", "brought over\n");
        Outcome sealed = runPgp(keys, {"+batchmode", "-e", "m.txt", "lee"});
        if (trustSet) {
            EXPECT_NE(sealed.exitCode, 0) << sealed.output;
            EXPECT_TRUE(has(sealed.output, kNotCertified)) << sealed.output;
            continue;
        }
        EXPECT_EQ(sealed.exitCode, 0) << sealed.output;
        EXPECT_FALSE(has(sealed.output, kNotCertified)) << sealed.output;
        // Kept in step, though the key directory holds no trust database.
        EXPECT_FALSE(keptHomeOf(keys).empty());
        Outcome opened = runPgp(keys, {"m.pgp", "-o", "back.txt"}, "", {kLeePass});
        EXPECT_EQ(opened.exitCode, 0) << opened.output;
        EXPECT_EQ(readFile(keys + "/back.txt"), "brought over\n");
        EXPECT_TRUE(liveAgents().empty());
    }
}

TEST_F(Login, RemovedKeyDirectoryLeavesNoSecretCopyAfterTheNextCommand) {
    writeFile(path("m.txt"), "gone soon\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    ASSERT_EQ(runPgp(dir, {"m.pgp", "-o", "out.txt"}, "", {kAlicePass}).exitCode, 0);
    std::string home = keptHomeOf(dir);
    ASSERT_FALSE(home.empty());
    std::string socketDir = readFile(home + "/tambrilo-sockets");
    socketDir = socketDir.substr(0, socketDir.find('\n'));
    // Kept between commands only where they may be: in memory.
    EXPECT_EQ(secretCopiesUnder(home).empty(), !runtimeInMemory()) << snapshot(home);

    // The next command is in another key directory (made first: it does not
    // take the inode of the removed one, and so its home).
    std::string other = freshKeyDir();
    writeFile(other + "/pubring.pgp", readFile(root("bob/pubring.pgp")));
    removeTree(dir);
    Outcome next = runPgp(other, {"-kv"});
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_FALSE(exists(home)) << snapshot(home);
    if (!socketDir.empty()) {
        EXPECT_FALSE(exists(socketDir)) << socketDir;
    }
    for (const char* place : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        EXPECT_TRUE(secretCopiesUnder(std::getenv(place)).empty()) << snapshot(std::getenv(place));
    }
}

// A runtime directory on disk counts as none: whatever a command does, and
// however it ends, no copy of a secret key stays in TMPDIR or there.
TEST_F(Login, NoSecretCopyOnDiskWithoutARuntimeDirectory) {
    std::string tmp = work + "/tmp", runtime = makeDiskTempDir("pgpd-");
    if (runtime.empty()) {
        GTEST_SKIP() << "neither /tmp nor /var/tmp is on disk here";
    }
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    PgpOptions o;
    o.env = {"TMPDIR=" + tmp, "XDG_RUNTIME_DIR=" + runtime};
    auto copies = [&] {
        auto found = secretCopiesUnder(tmp);
        auto more = secretCopiesUnder(runtime);
        found.insert(found.end(), more.begin(), more.end());
        return found;
    };
    auto run = [&](const std::vector<std::string>& args, const std::string& answers,
                   std::vector<std::string> passphrases) {
        o.passphrases = std::move(passphrases);
        return runPgp(dir, args, answers, o);
    };
    writeFile(path("m.txt"), "on disk\n");
    ASSERT_EQ(run({"-e", "m.txt", "alice"}, "", {}).exitCode, 0);
    writeFile(work + "/bob.sec", readFile(root("bob/secring.pgp")));
    struct Step {
        std::vector<std::string> args;
        std::string answers;
        std::vector<std::string> passphrases;
    };
    const Step steps[] = {
        {{"+force", "m.pgp", "-o", "out.txt"}, "", {kAlicePass}},
        {{"+force", "-sa", "m.txt"}, "", {kAlicePass}},
        {{"-ka", work + "/bob.sec", "secring.pgp"}, "", {}},
        {{"-ke", "alice"}, "n\ny\n", {kAlicePass, "new pass"}},
        {{"-kg"}, "\nKim <kim@example.org>\n", {"kim pass"}},
    };
    for (const auto& s : steps) {
        Outcome out = run(s.args, s.answers, s.passphrases);
        EXPECT_EQ(out.exitCode, 0) << s.args[0] << out.output;
        EXPECT_TRUE(copies().empty()) << s.args[0] << snapshot(tmp);
        EXPECT_TRUE(commandHomesIn(tmp).empty()) << s.args[0] << snapshot(tmp);
    }
    o.passphrases.clear();
    {
        LivePgp interrupted(dir, {"+force", "m.pgp", "-o", "out.txt"}, o);
        ASSERT_TRUE(interrupted.waitFor("Enter pass phrase:")) << interrupted.shown();
        interrupted.type("\x03");
        EXPECT_EQ(interrupted.finish().exitCode, 130);
    }
    EXPECT_TRUE(copies().empty()) << "Ctrl-C" << snapshot(tmp);
    {
        LivePgp killed(dir, {"+force", "m.pgp", "-o", "out.txt"}, o);
        ASSERT_TRUE(killed.waitFor("Enter pass phrase:")) << killed.shown();
        EXPECT_FALSE(copies().empty()) << "the command at work holds them";
    }  // killed
    EXPECT_EQ(run({"-kv"}, "", {}).exitCode, 0);
    EXPECT_TRUE(copies().empty()) << "after a kill" << snapshot(tmp);
    EXPECT_TRUE(liveAgents().empty() && agentsUnder(tmp).empty());
    removePgpPlace(tmp);
    removePgpPlace(runtime);
}

// Where the secret keys go into a home of the command's own, which of one's
// keys the keyring holds is read from the kept listing of the keyring: no
// run of gpg lists them again.
TEST_F(Login, HomeOfItsOwnFindsOnesKeysInTheKeptListing) {
    std::string tmp = work + "/tmp", bin = work + "/bin", log = work + "/gpg.log";
    std::string runtime = makeDiskTempDir("pgpd-");
    if (runtime.empty()) {
        GTEST_SKIP() << "neither /tmp nor /var/tmp is on disk here";
    }
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    // gpg as it is, each of its command lines written down first.
    writeFile(bin + "/gpg", "#!/bin/sh\necho \"$*\" >> " + log + "\nexec /usr/bin/gpg \"$@\"\n");
    ASSERT_EQ(::chmod((bin + "/gpg").c_str(), 0700), 0);
    PgpOptions o;
    o.env = {"TMPDIR=" + tmp, "XDG_RUNTIME_DIR=" + runtime,
             "PATH=" + bin + ":" + std::string(std::getenv("PATH"))};
    writeFile(path("m.txt"), "listed once\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}, "", o).exitCode, 0);  // the keyring listed
    ASSERT_TRUE(has(readFile(log), "--list-keys")) << readFile(log);
    ::unlink(log.c_str());
    o.passphrases = {kAlicePass};
    Outcome opened = runPgp(dir, {"m.pgp", "-o", "back.txt"}, "", o);
    ASSERT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_EQ(readFile(path("back.txt")), "listed once\n");
    std::string runs = readFile(log);
    EXPECT_TRUE(has(runs, "--decrypt")) << runs;
    EXPECT_FALSE(has(runs, "--list-keys")) << runs;
    removePgpPlace(tmp);
    removePgpPlace(runtime);
}

// A listener where the kept home's agent would be, that greets and then
// answers nothing.
class SilentAgent {
  public:
    explicit SilentAgent(const std::string& socketPath) : path_(socketPath) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        ::unlink(path_.c_str());
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0) {
            ADD_FAILURE() << "cannot listen at " << path_;
            return;
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentAgent() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    SilentAgent(const SilentAgent&) = delete;
    SilentAgent& operator=(const SilentAgent&) = delete;

  private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            int client = ::accept(fd_, nullptr, nullptr);
            if (client >= 0) {
                constexpr std::string_view kGreeting = "OK Pleased to meet you\n";
                (void)!::write(client, kGreeting.data(), kGreeting.size());
                ::close(client);
            }
        }
    }

    std::string path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(Login, FailingAgentOrHomeIsToldApartFromAKeyGnuPGCannotUse) {
    if (!runtimeInMemory()) {
        GTEST_SKIP() << "secret keys go into a kept home only in a runtime directory in memory";
    }
    makeLee();
    ASSERT_EQ(runPgp(dir, {"-kv"}).exitCode, 0);
    std::string home = keptHomeOf(dir);
    ASSERT_FALSE(home.empty());
    std::string socketDir = readFile(home + "/tambrilo-sockets");
    socketDir = socketDir.empty() ? home : socketDir.substr(0, socketDir.find('\n'));
    std::string before = snapshot(dir);
    {
        SilentAgent silent(socketDir + "/S.gpg-agent");
        Outcome failed = runPgp(dir, {"-ka", work + "/lee.sec", "secring.pgp"});
        EXPECT_NE(failed.exitCode, 0) << failed.output;
        EXPECT_TRUE(has(failed.output, "agent")) << failed.output;
        EXPECT_TRUE(has(failed.output, "does not answer")) << failed.output;
        EXPECT_FALSE(has(failed.output, "cannot be used by GnuPG")) << failed.output;
        EXPECT_EQ(snapshot(dir), before);
    }

    // The home's key store, where the agent cannot write (a file in the way:
    // the agent mends the mode of a directory).
    writeFile(path("m.txt"), "imports the keys\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    ASSERT_EQ(runPgp(dir, {"m.pgp", "-o", "out.txt"}, "", {kAlicePass}).exitCode, 0);
    std::string store = home + "/private-keys-v1.d";
    removeTree(store);
    writeFile(store, "");
    before = snapshot(dir);
    Outcome refused = runPgp(dir, {"-ka", work + "/lee.sec", "secring.pgp"});
    EXPECT_NE(refused.exitCode, 0) << refused.output;
    EXPECT_TRUE(has(refused.output, store + " cannot be written")) << refused.output;
    EXPECT_FALSE(has(refused.output, "cannot be used by GnuPG")) << refused.output;
    EXPECT_EQ(snapshot(dir), before);

    Outcome added = runPgp(dir, {"-ka", work + "/lee.sec", "secring.pgp"});
    EXPECT_EQ(added.exitCode, 0) << added.output;
    EXPECT_TRUE(has(added.output, ": added.")) << added.output;
}

TEST_F(Login, RevocationCertificateIsKeptInTheKeyDirectory) {
    std::string keys = freshKeyDir();
    Outcome made = runPgp(keys, {"-kg"}, "\nKim <kim@example.org>\n", {"kim pass"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    size_t at = made.output.find("key ID ");
    ASSERT_NE(at, std::string::npos) << made.output;
    std::string keyId = made.output.substr(at + 7, 16);
    std::string name = "revoke-" + keyId + ".rev", file = keys + "/" + name;
    EXPECT_TRUE(has(made.output, file)) << made.output;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::string text = readFile(file);
    EXPECT_TRUE(has(text, "\n:-----BEGIN PGP PUBLIC KEY BLOCK-----\n")) << text;
    EXPECT_TRUE(has(text, "pgp -ka " + name)) << text;
    // Nothing else of the command stays outside the key directory.
    for (const char* place : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        for (const auto& copy : secretCopiesUnder(std::getenv(place))) {
            EXPECT_FALSE(has(copy, "openpgp-revocs.d")) << copy;
        }
        EXPECT_FALSE(has(snapshot(std::getenv(place)), "keyparams"));
    }
    auto validity = [&] {
        auto args = keyDirArgs(keys);
        args.insert(args.end(), {"--list-keys", "kim@example.org"});
        return runGpg(gpgHome, args).output;
    };
    Outcome guarded = runPgp(keys, {"-ka", name});
    EXPECT_NE(guarded.exitCode, 0) << guarded.output;
    EXPECT_TRUE(has(guarded.output, "colon")) << guarded.output;
    EXPECT_FALSE(has(validity(), "\npub:r:")) << validity();

    std::string unguarded = text;
    unguarded.replace(unguarded.find("\n:-----BEGIN"), 2, "\n");
    writeFile(file, unguarded);
    Outcome applied = runPgp(keys, {"-ka", name});
    EXPECT_EQ(applied.exitCode, 0) << applied.output;
    EXPECT_TRUE(has(validity(), "\npub:r:")) << validity();
}

}  // namespace
}  // namespace pgptest
