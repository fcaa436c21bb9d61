// Tambrilo as a user meets it once installed: `cmake --install` into a
// prefix made read-only (or the installed programs themselves when
// TAMBRILO_INSTALLED_PREFIX names their prefix, say /usr after installing
// the package), run as an ordinary user with a home of its own. Pass
// phrases come through PGPPASSFD.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shell_session.h"
#include "util/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using harness::Key;

constexpr const char* kUserId = "Installed User <user@example.org>";
constexpr const char* kPassPhrase = "installed pass phrase";
const std::string kLetter = "Dear friend,\nthe package works.\n";

// Every path under `root`, with its kind and mode.
std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        entries.insert(entry.path().string() + " " + std::to_string(info.st_mode) + " " +
                       std::to_string(info.st_size));
    }
    return entries;
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

class Installed : public e2e::ShellSession {
  protected:
    void SetUp() override {
        if (std::system("gpg --version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "gpg is not installed";
        }
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec |
                                        fs::perms::others_exec | fs::perms::group_read |
                                        fs::perms::others_read);
        if (const char* given = std::getenv("TAMBRILO_INSTALLED_PREFIX")) {
            prefix = given;
        } else {
            prefix = dir.file("prefix");
            const std::string install = std::string(TAMBRILO_CMAKE) + " --install " +
                                        TAMBRILO_BUILD_DIR + " --prefix " + prefix.string() +
                                        " > /dev/null";
            ASSERT_EQ(std::system(install.c_str()), 0) << install;
            makeReadOnly(true);
        }
        for (const char* file : {"bin/tambrilo", "bin/pgp", "share/man/man1/tambrilo.1",
                                 "share/man/man1/pgp.1", "share/doc/tambrilo/README.md"}) {
            ASSERT_TRUE(fs::exists(prefix / file)) << file;
        }
        home = dir.file("h");
        fs::create_directory(home);
        dir.write("pass", std::string(kPassPhrase) + "\n" + kPassPhrase + "\n");
        dir.write("h/letter.txt", kLetter);
        for (const fs::path& path : {home, home / "letter.txt"}) {
            ASSERT_TRUE(testing_support::giveToUnprivileged(path.string()));
        }
        installedBefore = listing(prefix);
    }
    void TearDown() override {
        if (!std::getenv("TAMBRILO_INSTALLED_PREFIX")) {
            makeReadOnly(false);
        }
    }

    void makeReadOnly(bool readOnly) const {
        const auto perms = fs::perms::owner_write;
        const auto how = readOnly ? fs::perm_options::remove : fs::perm_options::add;
        fs::permissions(prefix, perms, how);
        for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
            fs::permissions(entry.path(), perms, how);
        }
    }

    // The installed shell as the ordinary user, in its home, with descriptor
    // 3 reading the pass-phrase file, and nothing of the test's environment
    // that names a place.
    void startInstalled() {
        std::vector<std::string> command = {"-c", "exec 3<\"$1\" && shift && exec \"$@\"", "sh",
                                            dir.file("pass").string()};
        if (::geteuid() == 0) {
            command.insert(command.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups"});
        }
        command.push_back((prefix / "bin/tambrilo").string());
        harness::Options options;
        options.workingDir = home;
        options.env = {"HOME=" + home.string(), "PGPPASSFD=3", "PATH=/usr/bin:/bin"};
        options.unset = {"PGPPATH", "XDG_CONFIG_HOME", "TEMP", "TMPDIR"};
        launchProgram("/bin/sh", command, options);
    }

    void saveOptions() {
        term->alt('o');
        ASSERT_TRUE(term->waitForText("Save options"));
        term->type("s");
    }

    // File/Select with `name`, the action's hot letter and its dialog.
    void action(std::string_view name, char action, std::string_view title) {
        chooseFile([&] { term->alt('s'); }, name);
        term->alt(action);
        ASSERT_TRUE(term->waitForText(title));
    }
    void leaveFileDialog() {
        term->press(Key::Esc);
        ASSERT_TRUE(term->waitForTextGone("File Selection"));
    }

    fs::path prefix;
    fs::path home;
    std::set<std::string> installedBefore;
};

TEST_F(Installed, FirstStartKeyEncryptDecryptSaveAndAReadOnlyFile) {
    startInstalled();
    // The first start: no keys yet, and the greeting names the places.
    ASSERT_TRUE(term->waitForText("Unable to find key files"));
    EXPECT_FALSE(term->contains("did not set up")) << "pgp is found beside the shell";
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText(e2e::kAboutTitle));
    EXPECT_TRUE(term->contains(".config/tambrilo/TAMBRILO.CFG")) << term->dump();
    EXPECT_TRUE(term->contains("PGP 2 keyrings in ~/.pgp")) << term->dump();
    ASSERT_TRUE(waitForShell());

    term->alt('g');
    ASSERT_TRUE(term->waitForText("Choose 1, 2 or 3"));
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText("User id:"));
    term->type(std::string(kUserId) + "\r");
    ASSERT_TRUE(term->waitForText("Key generated", 60000)) << term->dump();
    finishRun();
    EXPECT_TRUE(fs::exists(home / ".pgp/pubring.pgp"));
    EXPECT_TRUE(fs::exists(home / ".pgp/secring.pgp"));
    EXPECT_EQ(modeOf(home / ".pgp"), 0700U);

    action("letter.txt", 'e', "Encryption options for");
    term->type("user@example.org");
    term->alt('o');
    finishRun();
    leaveFileDialog();
    ASSERT_TRUE(fs::exists(home / "letter.pgp")) << term->dump();
    EXPECT_EQ(dir.read("h/letter.pgp").find("the package works"), std::string::npos);

    action("letter.pgp", 'd', "Decryption options for");
    term->press(Key::Tab);
    term->press(Key::Tab);
    term->press(Key::Enter);
    finishRun();
    leaveFileDialog();
    EXPECT_EQ(dir.read("h/letter"), kLetter) << term->dump();

    // Monochrome, saved: the next start shows it.
    term->alt('o');
    ASSERT_TRUE(term->waitForText("Video configuration"));
    term->type("v");
    ASSERT_TRUE(term->waitForText("Display type"));
    term->alt('m');
    term->press(Key::Tab);
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForTextGone("Display type"));
    saveOptions();
    ASSERT_TRUE(term->waitForTextGone("Save options"));
    quit();
    const fs::path config = home / ".config/tambrilo/TAMBRILO.CFG";
    ASSERT_TRUE(fs::exists(config));
    EXPECT_EQ(modeOf(home / ".config"), 0700U);
    EXPECT_EQ(modeOf(home / ".config/tambrilo"), 0700U);
    EXPECT_NE(dir.read("h/.config/tambrilo/TAMBRILO.CFG").find("\r\nMONO\r\n"), std::string::npos);

    startInstalled();
    ASSERT_TRUE(waitForShell());
    EXPECT_EQ(term->attribute(40, 12), 0x07) << "the saved monochrome scheme";
    quit();

    // A read-only configuration file (read as none at start, as ever): the
    // save is refused in a box, and the shell goes on with the options it has.
    fs::permissions(config, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string saved = dir.read("h/.config/tambrilo/TAMBRILO.CFG");
    startInstalled();
    ASSERT_TRUE(waitForShell());
    saveOptions();
    ASSERT_TRUE(term->waitForText("could not be saved")) << term->dump();
    EXPECT_TRUE(term->contains(config.string())) << term->dump();
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForTextGone("could not be saved"));
    quit();
    EXPECT_EQ(dir.read("h/.config/tambrilo/TAMBRILO.CFG"), saved);

    // Nothing was written into the installed programs' directories, and in
    // the home only what the user asked for.
    EXPECT_EQ(listing(prefix), installedBefore);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(home)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names,
              (std::set<std::string>{".config", ".pgp", "letter", "letter.pgp", "letter.txt"}));
}

}  // namespace
