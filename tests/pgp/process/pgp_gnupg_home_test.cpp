// pgp on a GnuPG home made by gpg: every command works on the home itself,
// as gpg then sees it, with the home's own trust and gpg.conf; nothing of
// the home is written but by gpg; the user's agent serves it and is ended
// by the test. Homes that pgp must leave alone are refused in one line,
// with nothing changed and no wait.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "harness/login_user.h"
#include "pgp/keydir/gnupg_home_checks.h"
#include "pgp/process/key_dir_fixture.h"
#include "pgp/process/pgp_runner.h"

namespace pgptest {
namespace {

const std::string kGailPass = "gail pass";
const std::string kFredPass = "fred pass";

// The names pgp gives its own files in a PGP 2 key directory: none may
// appear in a GnuPG home.
constexpr const char* kPgpOwnNames[] = {"pubring.pgp", "secring.pgp", ".pgp-journal",
                                        "revoke-",     "keyparams",   "tambrilo"};

class GnupgHome : public ::testing::Test {
  protected:
    void SetUp() override {
        if (auto reason = harness::loginSkipReason()) {
            GTEST_SKIP() << *reason;
        }
        home = makeTempDir("pgpgh-");
        friendHome = makeTempDir("pgpgf-");
        work = makeTempDir("pgpgw-");
        makeKey(home, "Gail <gail@example.org>", kGailPass);
        makeKey(friendHome, "Fred <fred@example.org>", kFredPass);
        writeFile(work + "/fred.asc",
                  runGpg(friendHome, {"--armor", "--export", "fred@example.org"}).output);
    }
    void TearDown() override {
        if (work.empty()) {
            return;  // skipped
        }
        for (const auto& h : {home, friendHome}) {
            stopAgent(h);
            removeTree(h);
        }
        removeTree(work);
    }
    static void makeKey(const std::string& in, const std::string& uid, const std::string& pass) {
        ASSERT_EQ(
            runGpg(in, {"--passphrase", pass, "--quick-gen-key", uid, "default", "default", "0"})
                .exitCode,
            0);
    }
    // pgp in the work directory with the home as its key directory.
    Outcome pgp(const std::vector<std::string>& args, const std::string& answers = "",
                const std::vector<std::string>& passphrases = {}) {
        PgpOptions options;
        options.passphrases = passphrases;
        options.env = {"PGPPATH=" + home};
        return runPgp(work, args, answers, options);
    }
    // A message to Gail in the work directory, and pgp started on a terminal
    // to decrypt it, with the home's agent to start `pinentry` when asked.
    LivePgp decryptingForGailWith(const std::string& pinentry) {
        writeFile(home + "/gpg-agent.conf", "pinentry-program " + pinentry + "\n");
        stopAgent(home);
        writeFile(work + "/secret.txt", "for Gail alone\n");
        EXPECT_EQ(runGpg(home, {"-e", "-r", "gail@example.org", "-o", work + "/secret.gpg",
                                work + "/secret.txt"})
                      .exitCode,
                  0);
        PgpOptions options;
        options.env = {"PGPPATH=" + home};
        return LivePgp(work, {"+force", "secret.gpg", "-o", "secret.out"}, options);
    }
    // gpg's colon listing of the home.
    std::string listed(const std::string& what, const std::string& who = "") {
        std::vector<std::string> args{"--with-colons", "--fixed-list-mode", what};
        if (!who.empty()) {
            args.push_back(who);
        }
        return runGpg(home, args).output;
    }
    // The capabilities field of the primary key's line ("scESC", with "D"
    // when the key is switched off).
    std::string capabilities(const std::string& who) {
        std::string text = "\n" + listed("--list-keys", who);
        size_t line = text.find("\npub:");
        if (line == std::string::npos) {
            return "";
        }
        size_t field = line + 1;
        for (int i = 0; i < 11 && field != std::string::npos; ++i) {
            field = text.find(':', field);
            field = field == std::string::npos ? field : field + 1;
        }
        return field == std::string::npos ? "" : text.substr(field, text.find(':', field) - field);
    }
    std::string fingerprint(const std::string& who) {
        std::string text = listed("--list-keys", who);
        size_t at = text.find("\nfpr:::::::::");
        return at == std::string::npos ? "" : text.substr(at + 13, 40);
    }
    // pgp as pgp() runs it, with a gpg on PATH that writes down each of its
    // command lines, one a line, before it runs as it is.
    Outcome pgpWatched(const std::vector<std::string>& args, const std::string& answers,
                       std::string& gpgRuns) {
        std::string bin = work + "/bin", log = work + "/gpg.log";
        ::mkdir(bin.c_str(), 0700);
        writeFile(bin + "/gpg",
                  "#!/bin/sh\necho \"$*\" >> " + log + "\nexec /usr/bin/gpg \"$@\"\n");
        EXPECT_EQ(::chmod((bin + "/gpg").c_str(), 0700), 0);
        ::unlink(log.c_str());
        PgpOptions options;
        options.env = {"PGPPATH=" + home, "PATH=" + bin + ":" + std::string(std::getenv("PATH"))};
        Outcome out = runPgp(work, args, answers, options);
        gpgRuns = readFile(log);
        return out;
    }
    void expectNoFileOfPgpsOwn() {
        std::string names = snapshot(home);
        for (const char* own : kPgpOwnNames) {
            EXPECT_FALSE(has(names, own)) << names;
        }
    }

    std::string home, friendHome, work;
};

TEST_F(GnupgHome, ListsTheHomesKeys) {
    Outcome pub = pgp({"-kv"});
    ASSERT_EQ(pub.exitCode, 0) << pub.output;
    EXPECT_TRUE(has(pub.output, "Key ring: '" + home + "/pubring.kbx'")) << pub.output;
    std::string fpr = fingerprint("gail@example.org");
    ASSERT_EQ(fpr.size(), 40u);
    EXPECT_TRUE(has(pub.output, "pub  3072  " + fpr.substr(24))) << pub.output;
    EXPECT_TRUE(has(pub.output, "Gail <gail@example.org>")) << pub.output;
    Outcome sec = pgp({"-kv", "secring.pgp"});
    ASSERT_EQ(sec.exitCode, 0) << sec.output;
    EXPECT_TRUE(has(sec.output, "sec  3072  " + fpr.substr(24))) << sec.output;
    expectNoFileOfPgpsOwn();
}

TEST_F(GnupgHome, EncryptsSignsAndDecryptsWithTheHomesKeys) {
    writeFile(work + "/letter.txt", "Dear Fred,\n");
    Outcome added = pgp({"-ka", "fred.asc"});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    EXPECT_TRUE(has(listed("--list-keys", "fred@example.org"), "Fred <fred@example.org>"));
    // Fred's key is not valid by the home's trust: pgp asks before using it.
    Outcome sent = pgp({"+force", "-e", "letter.txt", "fred"}, "y\n");
    ASSERT_EQ(sent.exitCode, 0) << sent.output;
    EXPECT_TRUE(has(sent.output, "not certified by anyone you trust")) << sent.output;
    Outcome read = runGpg(friendHome, {"-d", work + "/letter.pgp"}, "", kFredPass);
    EXPECT_EQ(read.exitCode, 0) << read.output;
    EXPECT_TRUE(has(read.output, "Dear Fred,")) << read.output;

    Outcome signedOne = pgp({"+force", "-s", "letter.txt", "-o", "signed.pgp"}, "", {kGailPass});
    ASSERT_EQ(signedOne.exitCode, 0) << signedOne.output;
    Outcome verified = runGpg(home, {"--status-fd", "1", "--verify", work + "/signed.pgp"});
    EXPECT_TRUE(has(verified.output, "[GNUPG:] GOODSIG " + fingerprint("gail").substr(24)))
        << verified.output;

    writeFile(work + "/reply.txt", "Dear Gail,\n");
    ASSERT_EQ(runGpg(home, {"-e", "-r", "gail@example.org", "-o", work + "/reply.gpg",
                            work + "/reply.txt"})
                  .exitCode,
              0);
    Outcome opened = pgp({"+force", "reply.gpg", "-o", "reply.out"}, "", {kGailPass});
    ASSERT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_EQ(readFile(work + "/reply.out"), "Dear Gail,\n");

    Outcome sealed = pgp({"+force", "-c", "letter.txt", "-o", "sealed.pgp"}, "", {"word"});
    ASSERT_EQ(sealed.exitCode, 0) << sealed.output;
    Outcome unsealed = runGpg(home, {"-d", work + "/sealed.pgp"}, "", "word");
    EXPECT_TRUE(has(unsealed.output, "Dear Fred,")) << unsealed.output;
    expectNoFileOfPgpsOwn();
}

// Encrypting to a key of the home takes one run of gpg, which asks (as pgp
// asks) only about a key that is not valid by the home's trust.
TEST_F(GnupgHome, EncryptionToTheHomesKeysRunsGpgOnce) {
    ASSERT_EQ(pgp({"-ka", "fred.asc"}).exitCode, 0);
    writeFile(work + "/m.txt", "once\n");
    struct Case {
        const char* who;
        std::string answers;
        bool asked;
    };
    for (const Case& c : {Case{"gail", "", false}, Case{"fred", "y\n", true}}) {
        SCOPED_TRACE(c.who);
        std::string runs;
        Outcome sent = pgpWatched({"+force", "-e", "m.txt", c.who}, c.answers, runs);
        ASSERT_EQ(sent.exitCode, 0) << sent.output;
        EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 1) << runs;
        EXPECT_TRUE(has(runs, "--encrypt")) << runs;
        EXPECT_EQ(has(sent.output, "not certified by anyone you trust"), c.asked) << sent.output;
        std::string id = fingerprint(std::string(c.who) + "@example.org").substr(24);
        EXPECT_LT(sent.output.find("Recipient \"" + std::string(c.who) + "\": key ID " + id),
                  sent.output.find("Output file: m.pgp"))
            << sent.output;
        Outcome opened = c.asked ? runGpg(friendHome, {"-d", work + "/m.pgp"}, "", kFredPass)
                                 : runGpg(home, {"-d", work + "/m.pgp"}, "", kGailPass);
        EXPECT_TRUE(has(opened.output, "once")) << opened.output;
    }
    // Said no to, the key is not used and nothing is written.
    ::unlink((work + "/m.pgp").c_str());
    std::string runs;
    Outcome refused = pgpWatched({"+force", "-e", "m.txt", "fred"}, "n\n", runs);
    EXPECT_NE(refused.exitCode, 0) << refused.output;
    EXPECT_TRUE(has(refused.output, "Nothing was encrypted.")) << refused.output;
    EXPECT_FALSE(exists(work + "/m.pgp"));
}

// A key that gpg refuses although the keybox shows nothing against it (one
// switched off, which only the trust database tells) gives way to the next
// key that matches, as gpg's listing chooses it.
TEST_F(GnupgHome, KeySwitchedOffGivesWayToTheNextThatMatches) {
    makeKey(friendHome, "Fred Old <fold@example.org>", kFredPass);
    writeFile(work + "/old.asc",
              runGpg(friendHome, {"--armor", "--export", "fold@example.org"}).output);
    ASSERT_EQ(pgp({"-ka", "old.asc"}).exitCode, 0);  // first in the keybox
    ASSERT_EQ(pgp({"-ka", "fred.asc"}).exitCode, 0);
    std::string old = fingerprint("fold@example.org");
    ASSERT_EQ(pgp({"-kd", "0x" + old.substr(24)}, "y\n").exitCode, 0);
    ASSERT_EQ(capabilities("fold@example.org"), "scESCD");
    writeFile(work + "/m.txt", "to the new one\n");
    std::string runs;
    Outcome sent = pgpWatched({"+force", "-e", "m.txt", "fred"}, "y\n", runs);
    ASSERT_EQ(sent.exitCode, 0) << sent.output;
    EXPECT_TRUE(has(runs, "--list-keys")) << runs;
    std::string fred = fingerprint("fred@example.org");
    EXPECT_TRUE(has(sent.output, "Recipient \"fred\": key ID " + fred.substr(24))) << sent.output;
    EXPECT_FALSE(has(sent.output, old.substr(24))) << sent.output;
    // The message is for Fred's encryption key, not the old one's.
    std::string packets = runGpg(home, {"--list-packets", work + "/m.pgp"}).output;
    size_t at = packets.find("keyid ");
    ASSERT_NE(at, std::string::npos) << packets;
    std::string to = packets.substr(at + 6, 16);
    EXPECT_TRUE(has(listed("--list-keys", "fred@example.org"), to)) << packets;
    EXPECT_FALSE(has(listed("--list-keys", "fold@example.org"), to)) << packets;
}

TEST_F(GnupgHome, KeyCommandsChangeTheHomeAsGpgSeesIt) {
    ASSERT_EQ(pgp({"-ka", "fred.asc"}).exitCode, 0);
    std::string fred = fingerprint("fred@example.org");
    ASSERT_EQ(fred.size(), 40u);
    // -ke on another's key sets its owner trust in the home's trust database.
    Outcome trusted = pgp({"-ke", "fred"}, "4\n");
    ASSERT_EQ(trusted.exitCode, 0) << trusted.output;
    EXPECT_TRUE(has(runGpg(home, {"--export-ownertrust"}).output, fred + ":5:"));
    // -ks certifies with the home's own key.
    Outcome certified = pgp({"-ks", "fred"}, "y\n", {kGailPass});
    ASSERT_EQ(certified.exitCode, 0) << certified.output;
    std::string sigs = listed("--list-sigs", "fred@example.org");
    EXPECT_TRUE(has(sigs, "\nsig:::1:" + fingerprint("gail").substr(24))) << sigs;
    EXPECT_TRUE(has(listed("--list-keys", "fred@example.org"), "\npub:f:")) << sigs;
    // -kd switches it off, and on again.
    ASSERT_EQ(pgp({"-kd", "fred"}, "y\n").exitCode, 0);
    EXPECT_EQ(capabilities("fred@example.org"), "scESCD");
    ASSERT_EQ(pgp({"-kd", "fred"}, "y\n").exitCode, 0);
    EXPECT_EQ(capabilities("fred@example.org"), "scESC");
    // -kr removes it.
    Outcome removed = pgp({"-kr", "fred"}, "y\n");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(has(listed("--list-keys"), fred));
    expectNoFileOfPgpsOwn();
}

TEST_F(GnupgHome, OwnKeyIsRevokedOrGivenAUserIdByGpg) {
    Outcome named = pgp({"-ke", "gail"}, "y\nGail Two <gail2@example.org>\nn\nn\n", {kGailPass});
    ASSERT_EQ(named.exitCode, 0) << named.output;
    std::string keys = listed("--list-keys", "gail@example.org");
    EXPECT_TRUE(has(keys, "Gail Two <gail2@example.org>")) << keys;
    // The old user id stays the primary one: the first listed.
    EXPECT_LT(keys.find("Gail <gail@example.org>"), keys.find("Gail Two")) << keys;
    // A new pass phrase, which gpg then takes (and the old one no longer).
    Outcome changed = pgp({"-ke", "gail"}, "n\ny\n", {kGailPass, "gail new"});
    ASSERT_EQ(changed.exitCode, 0) << changed.output;
    stopAgent(home);  // its cache would answer for the old one
    writeFile(work + "/m.txt", "m\n");
    EXPECT_NE(runGpg(home, {"-s", "-o", work + "/m1.sig", work + "/m.txt"}, "", kGailPass).exitCode,
              0);
    EXPECT_EQ(
        runGpg(home, {"-s", "-o", work + "/m2.sig", work + "/m.txt"}, "", "gail new").exitCode, 0);
    Outcome revoked = pgp({"-kd", "gail"}, "y\n", {"gail new"});
    ASSERT_EQ(revoked.exitCode, 0) << revoked.output;
    EXPECT_TRUE(has(listed("--list-keys", "gail@example.org"), "\npub:r:"));
    expectNoFileOfPgpsOwn();
}

TEST_F(GnupgHome, DefaultKeyOfGpgConfSignsWithoutUserId) {
    makeKey(home, "Gwen <gwen@example.org>", kGailPass);
    writeFile(home + "/gpg.conf", "# mine\ndefault-key gwen@example.org\n");
    ::chmod((home + "/gpg.conf").c_str(), 0600);
    std::string conf = readFile(home + "/gpg.conf");
    writeFile(work + "/note.txt", "signed by the default key\n");
    Outcome made = pgp({"+force", "-s", "note.txt"}, "", {kGailPass});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    Outcome verified = runGpg(home, {"--status-fd", "1", "--verify", work + "/note.pgp"});
    EXPECT_TRUE(has(verified.output, "GOODSIG " + fingerprint("gwen").substr(24)))
        << verified.output;
    ASSERT_EQ(pgp({"-ka", "fred.asc"}).exitCode, 0);
    Outcome certified = pgp({"-ks", "fred"}, "y\n", {kGailPass});
    ASSERT_EQ(certified.exitCode, 0) << certified.output;
    EXPECT_TRUE(has(listed("--list-sigs", "fred@example.org"),
                    "\nsig:::1:" + fingerprint("gwen").substr(24)));
    EXPECT_EQ(readFile(home + "/gpg.conf"), conf);
}

TEST_F(GnupgHome, SecretKeyIsRemovedOnlyAfterGpgAsks) {
    std::string fpr = fingerprint("gail");
    // By loopback (pass phrases on PGPPASSFD) gpg's own question is asked
    // on the terminal; the pinentry's confirmation is left out.
    Outcome kept = pgp({"-kr", "gail", "secring.pgp"}, "y\nn\n", {kGailPass});
    EXPECT_NE(kept.exitCode, 0) << kept.output;
    EXPECT_TRUE(has(kept.output, "GnuPG asks")) << kept.output;
    EXPECT_TRUE(has(listed("--list-secret-keys"), fpr));
    Outcome removed = pgp({"-kr", "gail", "secring.pgp"}, "y\ny\n", {kGailPass});
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(has(listed("--list-secret-keys"), fpr));
    EXPECT_TRUE(has(listed("--list-keys"), fpr));  // the public key stays
}

TEST_F(GnupgHome, KeysMoveBetweenPgp2KeyringsAndTheHome) {
    // A PGP 2 key directory with a key pair of its own.
    std::string pgp2 = work + "/pgp2";
    ASSERT_EQ(::mkdir(pgp2.c_str(), 0700), 0);
    Outcome made = runPgp(pgp2, {"-kg"}, "\nPat <pat@example.org>\n", {"pat pass"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // Its secret keyring added to the home: the key pair is the home's now.
    Outcome added = pgp({"-ka", pgp2 + "/secring.pgp"}, "", {"pat pass"});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    EXPECT_TRUE(has(listed("--list-secret-keys"), "Pat <pat@example.org>"));
    // A version-3 key cannot go into the home: said for that key.
    writeFile(work + "/old.pgp", version3Key());
    Outcome old = pgp({"-ka", "old.pgp"});
    EXPECT_NE(old.exitCode, 0) << old.output;
    EXPECT_TRUE(has(old.output, "5A5A5A5A5A5A5A5A")) << old.output;
    EXPECT_FALSE(has(listed("--list-keys"), "Old Timer"));
    // The home's key pair extracted into files that a PGP 2 key directory adds.
    Outcome pub = pgp({"-kx", "gail", "gail.pgp"});
    ASSERT_EQ(pub.exitCode, 0) << pub.output;
    Outcome sec = pgp({"-kx", "gail", "gailsec.pgp", "secring.pgp"}, "", {kGailPass});
    ASSERT_EQ(sec.exitCode, 0) << sec.output;
    ASSERT_EQ(runPgp(pgp2, {"-ka", work + "/gail.pgp"}).exitCode, 0);
    Outcome into = runPgp(pgp2, {"-ka", work + "/gailsec.pgp", "secring.pgp"});
    ASSERT_EQ(into.exitCode, 0) << into.output;
    Outcome there = runPgp(pgp2, {"-kv", "gail", "secring.pgp"});
    EXPECT_TRUE(has(there.output, "Gail <gail@example.org>")) << there.output;
    writeFile(pgp2 + "/m.txt", "from the PGP 2 directory\n");
    Outcome signedThere = runPgp(pgp2, {"+force", "-s", "m.txt", "-u", "gail"}, "", {kGailPass});
    EXPECT_EQ(signedThere.exitCode, 0) << signedThere.output;
    expectNoFileOfPgpsOwn();
}

TEST_F(GnupgHome, KeyPairIsMadeInTheHomeWithGpgsRevocationCertificate) {
    std::string fresh = makeTempDir("pgpgn-");
    runGpg(fresh, {"--list-keys"});  // an empty keybox: a GnuPG home without keys
    ASSERT_TRUE(exists(fresh + "/pubring.kbx"));
    PgpOptions options;
    options.passphrases = {"nia pass"};
    options.env = {"PGPPATH=" + fresh};
    Outcome made = runPgp(work, {"-kg"}, "\nNia <nia@example.org>\n", options);
    EXPECT_EQ(made.exitCode, 0) << made.output;
    std::string keys = runGpg(fresh, {"--with-colons", "--list-secret-keys"}).output;
    EXPECT_TRUE(has(keys, "Nia <nia@example.org>")) << keys;
    size_t at = keys.find("\nfpr:::::::::");
    ASSERT_NE(at, std::string::npos) << keys;
    std::string rev = fresh + "/openpgp-revocs.d/" + keys.substr(at + 13, 40) + ".rev";
    EXPECT_TRUE(exists(rev));
    EXPECT_TRUE(has(made.output, rev)) << made.output;
    EXPECT_FALSE(has(snapshot(fresh), "revoke-"));
    EXPECT_FALSE(has(snapshot(fresh), "pubring.pgp"));
    stopAgent(fresh);
    removeTree(fresh);
}

// A socket where the home's agent listens that takes connections and never
// answers: an agent that hangs.
class SilentAgent {
  public:
    explicit SilentAgent(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 8) == 0;
    }
    ~SilentAgent() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    SilentAgent(const SilentAgent&) = delete;
    SilentAgent& operator=(const SilentAgent&) = delete;
    bool bound() const { return bound_; }

  private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

// A process that holds gpg's lock on the home's keybox, as a gpg at work
// does.
pid_t holdKeyboxLock(const std::string& home) {
    pid_t holder = ::fork();
    if (holder == 0) {
        ::pause();
        ::_exit(0);
    }
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    char text[300];
    std::snprintf(text, sizeof text, "%10d\n%s\n", static_cast<int>(holder), host);
    writeFile(home + "/pubring.kbx.lock", text);
    return holder;
}

struct RefusedCase {
    const char* name;
    const char* says;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class GnupgHomeRefused : public GnupgHome, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(GnupgHomeRefused, InOneLineWithNothingChanged) {
    const std::string what = GetParam().name;
    pid_t holder = 0;
    std::unique_ptr<SilentAgent> agent;
    stopAgent(home);
    if (what == "keyboxd") {
        writeFile(home + "/common.conf", "use-keyboxd\n");
        ::unlink((home + "/pubring.kbx").c_str());
    } else if (what == "modes") {
        ::chmod(home.c_str(), 0755);
    } else if (what == "another user") {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can give the home to another user";
        }
        giveTo(home, 4242);
    } else if (what == "locked keybox") {
        holder = holdKeyboxLock(home);
    } else if (what == "silent agent") {
        agent = std::make_unique<SilentAgent>(pgp::agentSocketDir(home) + "/S.gpg-agent");
        ASSERT_TRUE(agent->bound());
    }
    writeFile(work + "/m.txt", "a message\n");
    std::string before = snapshot(home);
    auto start = std::chrono::steady_clock::now();
    // A silent agent stops the commands that would reach it.
    std::vector<std::vector<std::string>> commands{{"-kv"}, {"+force", "-e", "m.txt", "gail"}};
    if (what == "silent agent") {
        commands = {{"+force", "-s", "m.txt", "-u", "gail"}, {"+force", "-es", "m.txt", "gail"}};
    }
    for (const auto& args : commands) {
        Outcome refused = pgp(args);
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
        EXPECT_TRUE(has(refused.output, GetParam().says)) << refused.output;
        EXPECT_TRUE(has(refused.output, "nothing was done")) << refused.output;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(snapshot(home), before);
    EXPECT_FALSE(exists(work + "/m.pgp"));
    if (holder > 0) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
    if (what == "another user") {
        giveTo(home, ::geteuid());
    }
}

INSTANTIATE_TEST_SUITE_P(Homes, GnupgHomeRefused,
                         ::testing::Values(RefusedCase{"keyboxd", "keyboxd"},
                                           RefusedCase{"modes", "unsafe permissions"},
                                           RefusedCase{"another user", "belongs to another user"},
                                           RefusedCase{"locked keybox", "is locked by process"},
                                           RefusedCase{"silent agent", "does not answer"}),
                         [](const ::testing::TestParamInfo<RefusedCase>& param) {
                             std::string name = param.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Listing public keys and encrypting to them never reach the agent, so a
// silent one does not stop them, and they do not wait for it.
TEST_F(GnupgHome, PublicKeyCommandsNeedNoAgent) {
    stopAgent(home);
    writeFile(work + "/m.txt", "a message\n");
    {
        SilentAgent agent(pgp::agentSocketDir(home) + "/S.gpg-agent");
        ASSERT_TRUE(agent.bound());
        auto start = std::chrono::steady_clock::now();
        Outcome listed = pgp({"-kv"});
        EXPECT_EQ(listed.exitCode, 0) << listed.output;
        EXPECT_TRUE(has(listed.output, "Gail <gail@example.org>")) << listed.output;
        Outcome encrypted = pgp({"+force", "-e", "m.txt", "gail"});
        EXPECT_EQ(encrypted.exitCode, 0) << encrypted.output;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
    // With the silent agent gone, gpg's own agent opens the message.
    ASSERT_TRUE(exists(work + "/m.pgp"));
    Outcome opened = runGpg(home, {"-d", work + "/m.pgp"}, "", kGailPass);
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_TRUE(has(opened.output, "\na message\n")) << opened.output;
}

TEST_F(GnupgHome, BothKeyStoresMakeAPgp2KeyDirectory) {
    std::string both = work + "/both";
    ASSERT_EQ(::mkdir(both.c_str(), 0700), 0);
    ASSERT_EQ(runPgp(both, {"-ka", work + "/fred.asc"}).exitCode, 0);
    writeFile(both + "/pubring.kbx", readFile(home + "/pubring.kbx"));
    Outcome listing = runPgp(both, {"-kv"});
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_TRUE(has(listing.output, "Key ring: '" + both + "/pubring.pgp'")) << listing.output;
    EXPECT_TRUE(has(listing.output, "pubring.kbx")) << listing.output;  // the note
    EXPECT_TRUE(has(listing.output, "Fred")) << listing.output;
    EXPECT_FALSE(has(listing.output, "Gail")) << listing.output;
}

// The pass phrase is typed into pinentry-tty, which the user's agent starts
// on the terminal that pgp runs on.
TEST_F(GnupgHome, PinentryOnTheTerminalAsksForThePassPhrase) {
    LivePgp live = decryptingForGailWith("/usr/bin/pinentry-tty");
    ASSERT_TRUE(live.waitFor("Passphrase:")) << live.shown();
    EXPECT_TRUE(has(live.shown(), "Gail <gail@example.org>")) << live.shown();
    live.type(kGailPass + "\r");
    Outcome done = live.finish();
    EXPECT_EQ(done.exitCode, 0) << done.output;
    EXPECT_EQ(readFile(work + "/secret.out"), "for Gail alone\n");
}

// An agent whose pinentry cannot be started gives no session key: pgp says
// so, rather than blaming the message.
TEST_F(GnupgHome, AgentWithoutItsPinentryIsNamedAsTheCause) {
    LivePgp live = decryptingForGailWith("/nonexistent/pinentry");
    Outcome done = live.finish();
    EXPECT_NE(done.exitCode, 0) << done.output;
    EXPECT_TRUE(has(done.output, "cannot start its pinentry")) << done.output;
    EXPECT_FALSE(has(done.output, "integrity")) << done.output;
    EXPECT_FALSE(exists(work + "/secret.out"));
}

}  // namespace
}  // namespace pgptest
