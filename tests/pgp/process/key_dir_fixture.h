#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness/checking_home.h"
#include "harness/login_user.h"
#include "pgp/process/pgp_runner.h"

// A key directory with Alice's key pair and Bob's public key, made once per
// test program with our pgp; each test works on a fresh copy of it and has a
// gpg home of its own for cross-checks.

namespace pgptest {

inline const std::string kAlicePass = "alice pass";
inline const std::string kBobPass = "bob pass";

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A version-3 (PGP 2) RSA public key and its user id, made by hand; its key
// id is the modulus's low 64 bits, 5A5A5A5A5A5A5A5A.
inline std::string version3Key() {
    std::string body;
    body += '\x03';
    body += std::string("\x2b\x00\x00\x00", 4);  // created 1992
    body += std::string("\x00\x00", 2);          // valid for ever
    body += '\x01';                              // RSA
    body += std::string("\x02\x00", 2);          // n: 512 bits
    body += '\xc1' + std::string(63, '\x5a');
    body += std::string("\x00\x11\x01\x00\x01", 5);  // e = 65537
    std::string key = std::string("\x99", 1) + static_cast<char>(body.size() >> 8) +
                      static_cast<char>(body.size() & 0xff) + body;
    std::string uid = "Old Timer <old@example.org>";
    return key + '\xb4' + static_cast<char>(uid.size()) + uid;
}

class KeyDirTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (sharedRoot != nullptr || harness::loginSkipReason()) {
            return;
        }
        sharedRoot = new std::string(makeTempDir("pgpt-"));
        ::setenv("HOME", sharedRoot->c_str(), 1);
        std::string alice = *sharedRoot + "/alice", bob = *sharedRoot + "/bob";
        ::mkdir(alice.c_str(), 0700);
        ::mkdir(bob.c_str(), 0700);
        Outcome a = runPgp(alice, {"-kg"}, "\nAlice Smith <alice@example.org>\n", {kAlicePass});
        ASSERT_EQ(a.exitCode, 0) << a.output;
        Outcome b = runPgp(bob, {"-kg"}, "\nBob Jones <bob@example.org>\n", {kBobPass});
        ASSERT_EQ(b.exitCode, 0) << b.output;
        ASSERT_EQ(runPgp(bob, {"-kx", "bob", "bobkey", "pubring.pgp"}).exitCode, 0);
        ASSERT_EQ(runPgp(alice, {"-ka", bob + "/bobkey.pgp"}).exitCode, 0);
    }
    void SetUp() override {
        if (auto reason = harness::loginSkipReason()) {
            GTEST_SKIP() << *reason;
        }
        dir = makeTempDir("pgpk-");
        copyTree(*sharedRoot + "/alice", dir);
        gpgHome = makeTempDir("pgpg-");
        writeFile(gpgHome + "/gpg-agent.conf", harness::kCheckingHomeAgentConf);
    }
    void TearDown() override {
        if (dir.empty()) {
            return;  // skipped
        }
        stopAgent(gpgHome);
        removeTree(gpgHome);
        removeTree(dir);
    }

    // gpg on the key directory's keyrings.
    Outcome gpg(std::vector<std::string> args, const std::string& input = "",
                const std::string& pass = "") {
        auto all = keyDirArgs(dir);
        all.insert(all.end(), args.begin(), args.end());
        return runGpg(gpgHome, all, input, pass);
    }
    // The same, with gpg's status lines in the output.
    Outcome gpgStatus(std::vector<std::string> args, const std::string& pass = "") {
        args.insert(args.begin(), {"--status-fd", "1"});
        return gpg(args, "", pass);
    }
    // gpg's own home with the directory's secret keys, as another program would use them.
    void importSecretIntoGpg() {
        ASSERT_EQ(runGpg(gpgHome, {"--import", dir + "/secring.pgp"}).exitCode, 0);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // The signed message `from`, which holds "signed text", with that text
    // changed, in `to`: its signature is BAD.
    void writeWithSignedTextChanged(const std::string& from, const std::string& to) {
        std::string message = readFile(path(from));
        const size_t text = message.find("signed text");
        ASSERT_NE(text, std::string::npos) << from;
        message[text] = 'S';
        writeFile(path(to), message);
    }
    // The kept home whose state names this test's key directory.
    std::string keptHome() const { return keptHomeOf(dir); }
    static std::string root(const std::string& name) { return *sharedRoot + "/" + name; }

    std::string dir, gpgHome;

  public:
    static std::string* sharedRoot;  // the directories made once; removed at the end
};

inline std::string* KeyDirTest::sharedRoot = nullptr;

}  // namespace pgptest
