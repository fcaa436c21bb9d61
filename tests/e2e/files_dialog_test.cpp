#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "shell_session.h"

// The file-selection and change-directory dialogs on the real binary: the
// viewer and editor are set in the test's own configuration file, and the
// viewer is a small script that notes its arguments.
namespace {

using harness::Key;
namespace fs = std::filesystem;

constexpr const char* kTitle = "File Selection";

class FilesDialog : public e2e::ShellSession {
  protected:
    FilesDialog() {
        makeKeyDir("keys");
        for (const char* name : {"pgpdir", "work", "work/sub"}) {
            fs::create_directory(dir.file(name));
        }
        dir.write("work/letter.txt", "Dear Alice");
        dir.write("work/zeta notes.txt", "notes");
        dir.write("work/sub/inner.txt", "inside");
        // Notes its arguments, one a line, and leaves a file beside the one it shows.
        const std::string script =
            "#!/bin/sh\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; last=$a; done > \"" +
            path("viewer.log") +
            "\"\n"
            "touch \"$(dirname -- \"$last\")/seen.txt\"\n";
        dir.write("view.sh", script);
        fs::permissions(dir.file("view.sh"), fs::perms::owner_all);

        tambrilo::TSettings settings;
        settings.DirectoryData = {path("pgpdir"), path("keys"), ""};
        settings.ExternalProgramData = {path("view.sh") + " --from-shell", "", ""};
        writeConfig(settings);
        work = fs::canonical(dir.file("work")).string();
        workDir = work;
        env = {"SHELL=/bin/sh", "PGPPATH=" + path("pgpdir")};
    }

    // Opens the dialog with `open` and checks its first look.
    void openWith(const std::function<void()>& open) {
        open();
        ASSERT_TRUE(term->waitForText(kTitle));
        ASSERT_TRUE(term->waitForText("letter.txt"));
        EXPECT_TRUE(term->row(6).find("*.*") != std::string::npos) << term->dump();
        EXPECT_TRUE(term->contains("sub/")) << term->dump();
    }
    void closeWith(const std::function<void()>& close) {
        close();
        ASSERT_TRUE(term->waitForTextGone(kTitle));
    }

    std::string work;
};

TEST_F(FilesDialog, AltSAndInsOpenTheSameDialogWhichCancelEscAndTheCloseIconEnd) {
    start();
    openWith([&] { term->alt('s'); });
    closeWith([&] { term->press(Key::Esc); });
    openWith([&] { term->press(Key::Ins); });
    closeWith([&] { term->alt('c'); });
    openWith([&] { term->alt('s'); });
    // The close icon: the dialog (49 by 19) is centred on the desktop below the menu bar.
    const int x = (80 - 49) / 2 + 3 + 1, y = 1 + (23 - 19) / 2 + 1;  // 1-based
    closeWith([&] {
        term->send("\x1b[<0;" + std::to_string(x) + ";" + std::to_string(y) + "M");
        term->send("\x1b[<0;" + std::to_string(x) + ";" + std::to_string(y) + "m");
    });
    quit();
}

TEST_F(FilesDialog, ViewRunsTheViewerWithTheFullPathAndTheDialogComesBackReadAgain) {
    start();
    openWith([&] { term->alt('s'); });
    term->press(Key::Tab);  // into the list: letter.txt, then zeta notes.txt
    term->press(Key::Down);
    ASSERT_TRUE(term->waitForText("zeta notes.txt      "));
    term->alt('v');
    ASSERT_TRUE(term->waitForText("seen.txt")) << "the list read again after the viewer ran";
    ASSERT_TRUE(term->waitForText(kTitle));
    EXPECT_EQ(dir.read("viewer.log"), "--from-shell\n" + work + "/zeta notes.txt\n");

    closeWith([&] { term->press(Key::Esc); });
    openWith([&] { term->alt('s'); });
    EXPECT_TRUE(term->row(6).find("*.*") != std::string::npos) << "a second opening: *.* again";
    closeWith([&] { term->press(Key::Esc); });
    quit();
}

TEST_F(FilesDialog, ASubdirectoryMadeCurrentIsTheOneListedNext) {
    start();
    term->alt('c');
    ASSERT_TRUE(term->waitForText("Change Directory"));
    ASSERT_TRUE(term->waitForText("└──sub"));
    term->press(Key::End);
    term->type("/sub");
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForTextGone("Change Directory"));
    term->alt('s');
    ASSERT_TRUE(term->waitForText(kTitle));
    ASSERT_TRUE(term->waitForText("inner.txt"));
    EXPECT_FALSE(term->contains("letter.txt")) << term->dump();
    closeWith([&] { term->press(Key::Esc); });
    quit();
}

}  // namespace
