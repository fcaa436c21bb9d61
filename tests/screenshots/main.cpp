// Writes the README's pictures from the real shell's screen, read back
// through the terminal harness: File Selection on a home with letters and
// keys in it, and the key list of F3 over the encryption dialog.
// Usage: screenshots OUTPUT_DIR [HOME]
// HOME, a directory that must not exist yet, is made for the user of the
// pictures and removed at the end (scripts/screenshots.sh gives /home/alice
// on a private /home, so that no temporary path shows); without it the home
// is a temporary directory.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "harness/terminal.h"
#include "harness/test_dir.h"
#include "screenshots/svg_picture.h"

namespace {

namespace fs = std::filesystem;

bool write(const fs::path& path, const harness::Terminal& terminal) {
    std::ofstream out(path, std::ios::binary);
    out << screenshots::svgPicture(terminal);
    return static_cast<bool>(out);
}

bool fail(const char* what, const harness::Terminal& terminal) {
    std::fprintf(stderr, "screenshots: %s\n%s", what, terminal.dump().c_str());
    return false;
}

bool writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The keys and files of the pictures' user, Alice: her own key pair and her
// friends' public keys (made by GnuPG in `gnupgHome`, at a fixed time),
// letters, a key file, an encrypted report and a folder.
class AliceHome {
  public:
    AliceHome(fs::path home, fs::path gnupgHome)
        : home_(std::move(home)), gnupgHome_(std::move(gnupgHome)) {}
    ~AliceHome() { run("gpgconf --kill gpg-agent > /dev/null"); }
    AliceHome(const AliceHome&) = delete;
    AliceHome& operator=(const AliceHome&) = delete;

    bool make() const {
        fs::create_directories(gnupgHome_);
        fs::permissions(gnupgHome_, fs::perms::owner_all);
        fs::create_directories(home_ / ".pgp");
        fs::create_directories(home_ / "projects");
        return generate("Alice Miller <alice@example.org>", "never") &&
               generate("Bob Baker <bob@example.org>", "2028-12-25") &&
               generate("Carol Jones <carol@example.net>", "never") &&
               generate("Dave Smith <dave@example.com>", "never") &&
               writeFile(home_ / "letter.txt", "Dear Bob,\n\nthe key list works.\n\nAlice\n") &&
               writeFile(home_ / "minutes.txt", "Minutes of the meeting.\n") &&
               gpg("--export > " + quoted(".pgp/pubring.pgp")) &&
               gpg("--export-secret-keys alice@example.org > " + quoted(".pgp/secring.pgp")) &&
               gpg("--armor --export bob@example.org > " + quoted("bob.asc")) &&
               gpg("--trust-model always --encrypt -r carol@example.net -o " +
                   quoted("report.pgp") + " " + quoted("minutes.txt")) &&
               dateFiles();
    }

  private:
    // The files bear the keys' date, so that the pictures change only where
    // the program's screen does.
    bool dateFiles() const {
        using namespace std::chrono;
        const sys_seconds date = sys_days{2026y / December / 1} + hours{10};
        const auto when = file_clock::from_sys(date);
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(home_)) {
            fs::last_write_time(entry.path(), when, error);
        }
        return !error;
    }
    bool generate(const std::string& userId, const std::string& expiry) const {
        return gpg("--quick-gen-key '" + userId + "' future-default default " + expiry +
                   " > /dev/null");
    }
    bool gpg(const std::string& arguments) const {
        return run(
            "gpg --batch --yes --quiet --passphrase '' --pinentry-mode loopback "
            "--faked-system-time 20261201T100000! " +
            arguments);
    }
    // A shell command with the pictures' GnuPG home, its messages dropped.
    bool run(const std::string& command) const {
        const std::string line =
            "GNUPGHOME='" + gnupgHome_.string() + "' " + command + " 2> /dev/null";
        return std::system(line.c_str()) == 0;
    }
    // A file of the home, quoted for the shell.
    std::string quoted(const std::string& name) const {
        return "'" + (home_ / name).string() + "'";
    }

    fs::path home_;
    fs::path gnupgHome_;
};

bool takePictures(const fs::path& outputDir, const fs::path& home, const harness::TestDir& dir) {
    const AliceHome alice(home, dir.file("gnupg"));
    if (!alice.make()) {
        std::fprintf(stderr, "screenshots: GnuPG could not make the keys and files\n");
        return false;
    }
    harness::Options options;
    options.workingDir = home;
    options.env = {"HOME=" + home.string()};
    options.unset = {"PGPPATH", "XDG_CONFIG_HOME"};
    harness::Terminal terminal(dir.program("tambrilo"), {}, options);

    if (!terminal.waitForText("About Tambrilo") || !terminal.waitForTextGone("About Tambrilo") ||
        !terminal.waitForText("Alt-X Exit")) {
        return fail("the shell did not start", terminal);
    }
    terminal.alt('s');
    if (!terminal.waitForText("File Selection") || !terminal.waitForText("letter.txt")) {
        return fail("no file dialog", terminal);
    }
    // The highlight on the letter, as a user picks it.
    terminal.press(harness::Key::Tab);
    terminal.type("l");
    terminal.pump(200);
    if (!write(outputDir / "file-selection.svg", terminal)) {
        return false;
    }
    terminal.alt('e');
    if (!terminal.waitForText("Encryption options for")) {
        return fail("no encryption dialog", terminal);
    }
    // F3 in the recipients line: the keys of the public keyring, Bob and
    // Carol marked as recipients.
    terminal.press(harness::Key::F3);
    if (!terminal.waitForText("Carol Jones <carol@")) {
        return fail("no key list", terminal);
    }
    terminal.press(harness::Key::Down);
    terminal.press(harness::Key::Ins);
    terminal.press(harness::Key::Ins);
    terminal.press(harness::Key::Up);
    terminal.pump(200);
    if (!write(outputDir / "key-list.svg", terminal)) {
        return false;
    }
    terminal.press(harness::Key::Enter);
    if (!terminal.waitForTextGone("Keys of") || !terminal.waitForText("Encryption options for")) {
        return fail("the key list did not close", terminal);
    }
    terminal.press(harness::Key::Home);
    terminal.pump(200);
    if (!write(outputDir / "encrypt-dialog.svg", terminal)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        terminal.press(harness::Key::Esc);
        terminal.pump(200);
    }
    terminal.alt('x');
    return static_cast<bool>(terminal.waitForExit());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_DIR [HOME]\n");
        return 2;
    }
    const harness::TestDir dir;
    const fs::path home = argc == 3 ? fs::path(argv[2]) : dir.file("alice");
    std::error_code error;
    if (!fs::create_directory(home, error)) {
        std::fprintf(stderr, "screenshots: cannot make %s: it exists, or %s\n",
                     home.string().c_str(), error.message().c_str());
        return 1;
    }
    const bool done = takePictures(argv[1], home, dir);
    fs::remove_all(home, error);
    return done ? 0 : 1;
}
