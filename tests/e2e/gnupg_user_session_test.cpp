#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "harness/login_user.h"
#include "keys_shell_session.h"

// A GnuPG user's first session: keys in ~/.gnupg made by gpg, pinentry-tty
// in the home's gpg-agent.conf, no ~/.pgp and no configuration file. The
// shell and its pgp work on the home itself with the user's own agent; the
// friend checks the results with gpg in a home of their own.
namespace {

namespace fs = std::filesystem;
using harness::Key;

constexpr const char* kUna = "Una User <una@example.org>";
constexpr const char* kUnaPass = "una own words";
constexpr const char* kFred = "Fred Friend <fred@example.org>";
const std::string kLetter = "Dear Fred,\nthe boat leaves at nine.\n";
const std::string kNote = "Una, the key is under the third stone.\n";

// What the stamp listing keeps of a file of the home.
struct Stamp {
    fs::file_type type = fs::file_type::none;
    std::uintmax_t size = 0;
    fs::file_time_type written{};
    bool operator==(const Stamp&) const = default;
};
using Stamps = std::map<std::string, Stamp>;

Stamps stampsOf(const fs::path& root) {
    Stamps stamps;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        Stamp stamp;
        stamp.type = entry.symlink_status().type();
        if (stamp.type == fs::file_type::regular) {
            stamp.size = entry.file_size();
            stamp.written = entry.last_write_time();
        }
        stamps[fs::relative(entry.path(), root).string()] = stamp;
    }
    return stamps;
}

// Files gpg and its agent make in a home of their own accord: the agent's
// sockets (when there is no runtime directory), the seed, the keybox's
// backup, and the TOFU database that bare gpg's --quick-sign-key opens on a
// changed key block. Lock files come and go while gpg runs.
bool gpgsOwnNewFile(const std::string& name) {
    return name.rfind("S.gpg-agent", 0) == 0 || name == "random_seed" || name == "pubring.kbx~" ||
           name == "tofu.db";
}
// The files gpg rewrites when a key is certified (and the seed).
bool gpgRewrites(const std::string& name) {
    return name == "pubring.kbx" || name == "trustdb.gpg" || name == "random_seed" ||
           name == "pubring.kbx~";
}

// Secret key material below `root` (a private-keys-v1.d or a *.key file)
// made at or after `since`.
std::vector<std::string> secretsBelow(const fs::path& root, fs::file_time_type since) {
    std::vector<std::string> found;
    std::error_code error;
    if (!fs::exists(root, error)) {
        return found;
    }
    auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied,
                                               error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        const bool secret = path.filename() == "private-keys-v1.d" || path.extension() == ".key";
        std::error_code timeError;
        const auto written = fs::last_write_time(path, timeError);
        if (secret && !timeError && written >= since) {
            found.push_back(path.string());
        }
    }
    return found;
}

// The key id (field 5) of the first "pub" record of gpg's colon listing.
std::string keyIdOf(const std::string& listing) {
    const std::size_t pub = listing.find("pub:");
    std::size_t field = pub;
    for (int i = 0; i < 4 && field != std::string::npos; ++i) {
        field = listing.find(':', field) + 1;
    }
    return pub == std::string::npos ? "" : listing.substr(field, 16);
}

class GnupgUserSession : public e2e::KeysShellSession {
  protected:
    void SetUp() override {
        if (auto reason = harness::loginSkipReason()) {
            GTEST_SKIP() << *reason;
        }
        if (!fs::exists(dir.program("pgp"))) {
            GTEST_SKIP() << "the project's pgp is not built";
        }
        if (!fs::exists("/usr/bin/pinentry-tty") || run("gpg --version").status != 0) {
            GTEST_SKIP() << "gpg or pinentry-tty is not installed";
        }
        started = fs::file_time_type::clock::now();
        for (const std::string& home : {gnupg(), friendHome()}) {
            fs::create_directories(home);
            fs::permissions(home, fs::perms::owner_all);
        }
        fs::create_directory(dir.file("tmp"));
        ASSERT_NO_FATAL_FAILURE(makeKeys());
        dir.write("work/letter.txt", kLetter);
        dir.write("work/report.txt", kLetter + "Signed, Una.\n");
        // The agents of the making are ended: the session's agent is the one
        // gpg starts for it, on the terminal pgp runs on.
        endAgents();
    }
    void TearDown() override { endAgents(); }

    struct Result {
        std::string out;
        int status = -1;
    };
    static Result run(const std::string& command) {
        Result result;
        FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr) {
            return result;
        }
        std::array<char, 4096> buffer{};
        for (std::size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
            result.out.append(buffer.data(), got);
        }
        result.status = pclose(pipe);
        return result;
    }
    // `command` with Una's HOME, as she runs it: ~/.gnupg is then GnuPG's
    // default home, whose agent has its sockets straight in the runtime
    // directory's gnupg/ (not in a directory named for the home).
    std::string asUser(const std::string& command) const {
        return "HOME='" + userHome() + "' " + command;
    }
    Result gpgIn(const std::string& home, const std::string& arguments) const {
        return run(asUser("gpg --homedir '" + home + "' --batch --no-tty --quiet " + arguments));
    }

    std::string userHome() const { return path("home"); }
    std::string gnupg() const { return userHome() + "/.gnupg"; }
    std::string friendHome() const { return path("friend"); }
    std::string work(std::string_view name) const { return workPath() + "/" + std::string(name); }

    // gpg makes a key pair (ed25519 with a cv25519 subkey) in `home`.
    void makeKeyPair(const std::string& home, const char* userId, const std::string& passPhrase) {
        ASSERT_EQ(gpgIn(home, "--passphrase '" + passPhrase +
                                  "' --pinentry-mode loopback --quick-gen-key '" + userId +
                                  "' future-default default 0")
                      .status,
                  0);
    }
    // The public key of `email` from one home into the other.
    void giveKey(const std::string& from, const std::string& to, const std::string& email) {
        const std::string file = path(email + ".asc");
        ASSERT_EQ(gpgIn(from, "--armor -o " + file + " --export " + email).status, 0);
        ASSERT_EQ(gpgIn(to, "--import " + file).status, 0);
    }
    void makeKeys() {
        const std::function<void()> steps[] = {
            [&] { makeKeyPair(gnupg(), kUna, kUnaPass); },
            [&] { makeKeyPair(friendHome(), kFred, ""); },
            [&] { giveKey(friendHome(), gnupg(), "fred@example.org"); },
            [&] { giveKey(gnupg(), friendHome(), "una@example.org"); },
            [&] { writeFredsNote(); },
            [&] { readKeyIds(); },
        };
        for (const auto& step : steps) {
            step();
            if (HasFatalFailure()) {
                return;
            }
        }
        dir.write("home/.gnupg/gpg-agent.conf", "pinentry-program /usr/bin/pinentry-tty\n");
    }
    void writeFredsNote() {
        // Fred's message to Una, waiting in her work directory.
        dir.write("note.txt", kNote);
        ASSERT_EQ(gpgIn(friendHome(), "--trust-model always -r una@example.org -o " +
                                          work("note.pgp") + " --encrypt " + path("note.txt"))
                      .status,
                  0);
    }
    void readKeyIds() {
        unaKeyId = keyIdOf(gpgIn(gnupg(), "--with-colons --list-keys una@example.org").out);
        fredKeyId = keyIdOf(gpgIn(gnupg(), "--with-colons --list-keys fred@example.org").out);
        ASSERT_EQ(unaKeyId.size(), 16u);
        ASSERT_EQ(fredKeyId.size(), 16u);
    }

    void endAgents() const {
        for (const std::string& home : {gnupg(), friendHome()}) {
            if (fs::exists(home)) {
                run(asUser("gpgconf --homedir '" + home + "' --kill gpg-agent"));
                run(asUser("gpgconf --homedir '" + home + "' --remove-socketdir"));
            }
        }
    }

    // The gpg-agents still running on a home of this test.
    std::vector<std::string> agentsLeft() const {
        std::vector<std::string> left;
        for (const std::string& agent : harness::agentsOfUser(::geteuid())) {
            if (agent.find(dir.path().string()) != std::string::npos) {
                left.push_back(agent);
            }
        }
        return left;
    }

    // Waits for pgp's pass phrase question or for its end, whichever comes:
    // the agent may hold the pass phrase from before, as with gpg. Answers
    // the question when it comes.
    void answerPassPhraseIfAsked() {
        ASSERT_TRUE(term->waitUntil(
            [&] { return term->contains("Passphrase:") || term->contains("Press any key"); },
            "a pass phrase question or the end of the run", 30000));
        if (term->contains("Passphrase:")) {
            term->type(std::string(kUnaPass) + "\r");
        }
    }

    fs::file_time_type started{};
    std::string unaKeyId;
    std::string fredKeyId;
};

TEST_F(GnupgUserSession, FirstSessionOnTheirOwnHomeCopiesNothingOut) {
    const Stamps before = stampsOf(gnupg());
    launch({.env = {"HOME=" + userHome(), "TMPDIR=" + path("tmp")},
            .unset = {"GNUPGHOME", "PGPPATH"}});
    ASSERT_TRUE(waitForShell());
    EXPECT_NE(term->row(24).find("your GnuPG keys in ~/.gnupg"), std::string::npos) << term->dump();
    EXPECT_FALSE(term->contains("Warning"));

    // Encrypt the letter to Fred, chosen from the F3 list, which shows both keys.
    action("letter.txt", 'e', "Encryption options for");
    term->press(Key::F3);
    ASSERT_TRUE(term->waitForText("Search:")) << term->dump();
    // Each row: the user id cut to its column, the key id as gpg gives it.
    EXPECT_TRUE(term->waitForText("Una User <una@example.org> " + unaKeyId));
    EXPECT_TRUE(term->waitForText("Fred Friend <fred@example. " + fredKeyId));
    term->type("fred");
    ASSERT_TRUE(term->waitForText("Search: fred"));
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForTextGone("Search:"));
    ASSERT_TRUE(term->waitForText("0x" + fredKeyId)) << term->dump();
    term->alt('o');
    // Fred's key is not certified yet: pgp asks, as PGP 2 and gpg do.
    ASSERT_TRUE(term->waitForText("Are you sure you want to use this public key", 30000));
    term->type("y\r");
    finishRun();
    leaveFileDialog();
    ASSERT_TRUE(dir.exists("work/letter.pgp")) << term->dump();
    Result fredReads = gpgIn(friendHome(), "--decrypt " + work("letter.pgp"));
    EXPECT_EQ(fredReads.out, kLetter);
    EXPECT_EQ(fredReads.status, 0);

    // Decrypt Fred's note: pinentry-tty asks on the plain screen.
    action("note.pgp", 'd', "Decryption options for");
    term->press(Key::Tab);
    term->press(Key::Tab);
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText("Passphrase:", 30000)) << term->dump();
    EXPECT_TRUE(term->contains(kUna)) << term->dump();
    EXPECT_FALSE(term->contains("Alt-X Exit")) << "the shell's screen is handed over";
    term->type(std::string(kUnaPass) + "\r");
    finishRun();
    EXPECT_TRUE(term->contains(e2e::kMenuBarText)) << term->dump();
    leaveFileDialog();
    ASSERT_TRUE(dir.exists("work/note")) << term->dump();
    EXPECT_EQ(dir.read("work/note"), kNote);

    // Sign the report with Una's default key; Fred checks it.
    action("report.txt", 'e', "Encryption options for");
    term->alt('s');
    term->alt('r');
    term->alt('o');
    answerPassPhraseIfAsked();
    finishRun();
    leaveFileDialog();
    ASSERT_TRUE(dir.exists("work/report.asc")) << term->dump();
    Result checked = gpgIn(friendHome(), "--trust-model always --decrypt " + work("report.asc"));
    EXPECT_EQ(checked.out, kLetter + "Signed, Una.\n");
    EXPECT_EQ(checked.status, 0);

    // Certify Fred's key with Una's default key (no user id of her own set).
    certifyFromMenu("fred", "");
    ASSERT_TRUE(term->waitForText("Are you sure you want to certify this key", 30000));
    term->type("y\r");
    answerPassPhraseIfAsked();
    ASSERT_TRUE(term->waitForText("Key certified.", 30000)) << term->dump();
    finishRun();
    const Result sigs = gpgIn(gnupg(), "--with-colons --check-sigs fred@example.org");
    EXPECT_EQ(sigs.status, 0);
    // A good signature ("!") by Una's key on Fred's user id.
    EXPECT_NE(sigs.out.find(":" + unaKeyId + ":"), std::string::npos) << sigs.out;
    EXPECT_NE(sigs.out.find("sig:!::22:" + unaKeyId + ":"), std::string::npos) << sigs.out;
    quit();

    // Nothing copied out of the home, and the home as gpg left it.
    EXPECT_FALSE(fs::exists(userHome() + "/.pgp"));
    std::vector<fs::path> places = {path("tmp")};
    if (const harness::LoginUser* user = harness::loginUser()) {
        places.emplace_back(user->runtimeDir);
        // What this user (of this test program alone) made in /tmp, other
        // than the test directories. As root, /tmp is shared with other
        // test programs and left out.
        for (const auto& entry : fs::directory_iterator("/tmp")) {
            struct stat st {};
            const bool testDir = entry.path().filename().string().rfind("tambrilo-test-", 0) == 0;
            if (!testDir && ::lstat(entry.path().c_str(), &st) == 0 && st.st_uid == user->uid) {
                places.push_back(entry.path());
            }
        }
    }
    for (const fs::path& place : places) {
        for (const std::string& secret : secretsBelow(place, started)) {
            const bool ours = secret.rfind(gnupg(), 0) == 0 || secret.rfind(friendHome(), 0) == 0;
            EXPECT_TRUE(ours) << "secret key material outside ~/.gnupg: " << secret;
        }
    }
    const Stamps after = stampsOf(gnupg());
    for (const auto& [name, stamp] : after) {
        const auto was = before.find(name);
        if (was == before.end()) {
            EXPECT_TRUE(gpgsOwnNewFile(name)) << "new in the home: " << name;
        } else if (!(was->second == stamp)) {
            EXPECT_TRUE(gpgRewrites(name)) << "changed in the home: " << name;
        }
    }
    for (const auto& [name, stamp] : before) {
        EXPECT_TRUE(after.contains(name)) << "gone from the home: " << name;
    }
    EXPECT_FALSE(before.at("pubring.kbx") == after.at("pubring.kbx")) << "the certification";

    endAgents();
    for (int i = 0; i < 50 && !agentsLeft().empty(); ++i) {
        ::usleep(100000);
    }
    EXPECT_EQ(agentsLeft(), std::vector<std::string>{});
}

}  // namespace
