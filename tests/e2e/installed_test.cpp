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

constexpr const char* UserId = "Installed User <user@example.org>";
constexpr const char* PassPhrase = "installed pass phrase";
const std::string Letter = "Dear friend,\nthe package works.\n";

// Every path under `root`, with its kind and mode.
std::set<std::string> Listing(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        entries.insert(entry.path().string() + " " + std::to_string(info.st_mode) + " " +
                       std::to_string(info.st_size));
    }
    return entries;
}

mode_t ModeOf(const fs::path& path) {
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
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec |
                                         fs::perms::others_exec | fs::perms::group_read |
                                         fs::perms::others_read);
        if (const char* given = std::getenv("TAMBRILO_INSTALLED_PREFIX")) {
            prefix_ = given;
        } else {
            prefix_ = dir_.file("prefix");
            const std::string install = std::string(TAMBRILO_CMAKE) + " --install " +
                                        TAMBRILO_BUILD_DIR + " --prefix " + prefix_.string() +
                                        " > /dev/null";
            ASSERT_EQ(std::system(install.c_str()), 0) << install;
            MakeReadOnly(true);
        }
        for (const char* file : {"bin/tambrilo", "bin/pgp", "share/man/man1/tambrilo.1",
                                 "share/man/man1/pgp.1", "share/doc/tambrilo/README.md"}) {
            ASSERT_TRUE(fs::exists(prefix_ / file)) << file;
        }
        home_ = dir_.file("h");
        fs::create_directory(home_);
        dir_.write("pass", std::string(PassPhrase) + "\n" + PassPhrase + "\n");
        dir_.write("h/letter.txt", Letter);
        for (const fs::path& path : {home_, home_ / "letter.txt"}) {
            ASSERT_TRUE(testing_support::GiveToUnprivileged(path.string()));
        }
        installedBefore_ = Listing(prefix_);
    }
    void TearDown() override {
        if (!std::getenv("TAMBRILO_INSTALLED_PREFIX")) {
            MakeReadOnly(false);
        }
    }

    void MakeReadOnly(bool readOnly) const {
        const auto perms = fs::perms::owner_write;
        const auto how = readOnly ? fs::perm_options::remove : fs::perm_options::add;
        fs::permissions(prefix_, perms, how);
        for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
            fs::permissions(entry.path(), perms, how);
        }
    }

    // The installed shell as the ordinary user, in its home, with descriptor
    // 3 reading the pass-phrase file, and nothing of the test's environment
    // that names a place.
    void StartInstalled() {
        std::vector<std::string> command = {"-c", "exec 3<\"$1\" && shift && exec \"$@\"", "sh",
                                            dir_.file("pass").string()};
        if (::geteuid() == 0) {
            command.insert(command.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups"});
        }
        command.push_back((prefix_ / "bin/tambrilo").string());
        harness::Options options;
        options.workingDir = home_;
        options.env = {"HOME=" + home_.string(), "PGPPASSFD=3", "PATH=/usr/bin:/bin"};
        options.unset = {"PGPPATH", "XDG_CONFIG_HOME", "TEMP", "TMPDIR"};
        LaunchProgram("/bin/sh", command, options);
    }

    void SaveOptions() {
        term_->alt('o');
        ASSERT_TRUE(term_->waitForText("Save options"));
        term_->type("s");
    }

    // File/Select with `name`, the action's hot letter and its dialog.
    void Action(std::string_view name, char action, std::string_view title) {
        ChooseFile([&] { term_->alt('s'); }, name);
        term_->alt(action);
        ASSERT_TRUE(term_->waitForText(title));
    }
    void LeaveFileDialog() {
        term_->press(Key::Esc);
        ASSERT_TRUE(term_->waitForTextGone("File Selection"));
    }

    fs::path prefix_;
    fs::path home_;
    std::set<std::string> installedBefore_;
};

TEST_F(Installed, FirstStartKeyEncryptDecryptSaveAndAReadOnlyFile) {
    StartInstalled();
    // The first start: no keys yet, and the greeting names the places.
    ASSERT_TRUE(term_->waitForText("Unable to find key files"));
    EXPECT_FALSE(term_->contains("did not set up")) << "pgp is found beside the shell";
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForText(e2e::AboutTitle));
    EXPECT_TRUE(term_->contains(".config/tambrilo/TAMBRILO.CFG")) << term_->dump();
    EXPECT_TRUE(term_->contains(home_.string() + "/.pgp")) << term_->dump();
    ASSERT_TRUE(WaitForShell());

    term_->alt('g');
    ASSERT_TRUE(term_->waitForText("Choose 1, 2 or 3"));
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForText("User id:"));
    term_->type(std::string(UserId) + "\r");
    ASSERT_TRUE(term_->waitForText("Key generated", 60000)) << term_->dump();
    FinishRun();
    EXPECT_TRUE(fs::exists(home_ / ".pgp/pubring.pgp"));
    EXPECT_TRUE(fs::exists(home_ / ".pgp/secring.pgp"));
    EXPECT_EQ(ModeOf(home_ / ".pgp"), 0700U);

    Action("letter.txt", 'e', "Encryption options for");
    term_->type("user@example.org");
    term_->alt('o');
    FinishRun();
    LeaveFileDialog();
    ASSERT_TRUE(fs::exists(home_ / "letter.pgp")) << term_->dump();
    EXPECT_EQ(dir_.read("h/letter.pgp").find("the package works"), std::string::npos);

    Action("letter.pgp", 'd', "Decryption options for");
    term_->press(Key::Tab);
    term_->press(Key::Tab);
    term_->press(Key::Enter);
    FinishRun();
    LeaveFileDialog();
    EXPECT_EQ(dir_.read("h/letter"), Letter) << term_->dump();

    // Monochrome, saved: the next start shows it.
    term_->alt('o');
    ASSERT_TRUE(term_->waitForText("Video configuration"));
    term_->type("v");
    ASSERT_TRUE(term_->waitForText("Display type"));
    term_->alt('m');
    term_->press(Key::Tab);
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForTextGone("Display type"));
    SaveOptions();
    ASSERT_TRUE(term_->waitForTextGone("Save options"));
    Quit();
    const fs::path config = home_ / ".config/tambrilo/TAMBRILO.CFG";
    ASSERT_TRUE(fs::exists(config));
    EXPECT_EQ(ModeOf(home_ / ".config"), 0700U);
    EXPECT_EQ(ModeOf(home_ / ".config/tambrilo"), 0700U);
    EXPECT_NE(dir_.read("h/.config/tambrilo/TAMBRILO.CFG").find("\r\nMONO\r\n"), std::string::npos);

    StartInstalled();
    ASSERT_TRUE(WaitForShell());
    EXPECT_EQ(term_->attribute(40, 12), 0x07) << "the saved monochrome scheme";
    Quit();

    // A read-only configuration file (read as none at start, as ever): the
    // save is refused in a box, and the shell goes on with the options it has.
    fs::permissions(config, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string saved = dir_.read("h/.config/tambrilo/TAMBRILO.CFG");
    StartInstalled();
    ASSERT_TRUE(WaitForShell());
    SaveOptions();
    ASSERT_TRUE(term_->waitForText("could not be saved")) << term_->dump();
    EXPECT_TRUE(term_->contains(config.string())) << term_->dump();
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForTextGone("could not be saved"));
    Quit();
    EXPECT_EQ(dir_.read("h/.config/tambrilo/TAMBRILO.CFG"), saved);

    // Nothing was written into the installed programs' directories, and in
    // the home only what the user asked for.
    EXPECT_EQ(Listing(prefix_), installedBefore_);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(home_)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names,
              (std::set<std::string>{".config", ".pgp", "letter", "letter.pgp", "letter.txt"}));
}

}  // namespace
