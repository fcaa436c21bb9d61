// Writes the README's pictures from the real shell's screen: the main screen
// and the encryption dialog, read back through the terminal harness.
// Usage: screenshots OUTPUT_DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

bool takePictures(const fs::path& outputDir) {
    // A user's first day: the keyring files there, a letter to encrypt.
    harness::TestDir dir;
    fs::create_directories(dir.file("home/.pgp"));
    dir.write("home/.pgp/pubring.pgp", "");
    dir.write("home/.pgp/secring.pgp", "");
    dir.write("home/letter.txt", "Dear Bob,\n");
    harness::Options options;
    options.workingDir = dir.file("home");
    options.env = {"HOME=" + dir.file("home").string()};
    options.unset = {"PGPPATH", "XDG_CONFIG_HOME"};
    harness::Terminal terminal(dir.program("tambrilo"), {}, options);

    if (!terminal.waitForText("About Tambrilo") || !terminal.waitForTextGone("About Tambrilo") ||
        !terminal.waitForText("Alt-X Exit")) {
        return fail("the shell did not start", terminal);
    }
    if (!write(outputDir / "main-screen.svg", terminal)) {
        return false;
    }
    terminal.alt('s');
    if (!terminal.waitForText("File Selection")) {
        return fail("no file dialog", terminal);
    }
    terminal.press(harness::Key::End);
    for (int i = 0; i < 3; ++i) {
        terminal.press(harness::Key::Backspace);
    }
    terminal.type("letter.txt");
    terminal.alt('e');
    if (!terminal.waitForText("Encryption options for")) {
        return fail("no encryption dialog", terminal);
    }
    terminal.type("bob@example.org");
    terminal.pump(200);
    if (!write(outputDir / "encrypt-dialog.svg", terminal)) {
        return false;
    }
    terminal.press(harness::Key::Esc);
    terminal.pump(200);
    terminal.press(harness::Key::Esc);
    terminal.pump(200);
    terminal.alt('x');
    return static_cast<bool>(terminal.waitForExit());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_DIR\n");
        return 2;
    }
    return takePictures(argv[1]) ? 0 : 1;
}
