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

constexpr const char* Title = "File Selection";

class FilesDialog : public e2e::ShellSession {
  protected:
    FilesDialog() {
        MakeKeyDir("keys");
        for (const char* name : {"pgpdir", "work", "work/sub"})
            fs::create_directory(dir_.file(name));
        dir_.write("work/letter.txt", "Dear Alice");
        dir_.write("work/zeta notes.txt", "notes");
        dir_.write("work/sub/inner.txt", "inside");
        // Notes its arguments, one a line, and leaves a file beside the one it shows.
        const std::string script =
            "#!/bin/sh\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; last=$a; done > \"" +
            Path("viewer.log") +
            "\"\n"
            "touch \"$(dirname -- \"$last\")/seen.txt\"\n";
        dir_.write("view.sh", script);
        fs::permissions(dir_.file("view.sh"), fs::perms::owner_all);

        tambrilo::TSettings settings;
        settings.DirectoryData = {Path("pgpdir"), Path("keys"), ""};
        settings.ExternalProgramData = {Path("view.sh") + " --from-shell", "", ""};
        WriteConfig(settings);
        work_ = fs::canonical(dir_.file("work")).string();
        workDir_ = work_;
        env_ = {"SHELL=/bin/sh", "PGPPATH=" + Path("pgpdir")};
    }

    // Opens the dialog with `open` and checks its first look.
    void OpenWith(const std::function<void()>& open) {
        open();
        ASSERT_TRUE(term_->waitForText(Title));
        ASSERT_TRUE(term_->waitForText("letter.txt"));
        EXPECT_TRUE(term_->row(6).find("*.*") != std::string::npos) << term_->dump();
        EXPECT_TRUE(term_->contains("sub/")) << term_->dump();
    }
    void CloseWith(const std::function<void()>& close) {
        close();
        ASSERT_TRUE(term_->waitForTextGone(Title));
    }

    std::string work_;
};

TEST_F(FilesDialog, AltSAndInsOpenTheSameDialogWhichCancelEscAndTheCloseIconEnd) {
    Start();
    OpenWith([&] { term_->alt('s'); });
    CloseWith([&] { term_->press(Key::Esc); });
    OpenWith([&] { term_->press(Key::Ins); });
    CloseWith([&] { term_->alt('c'); });
    OpenWith([&] { term_->alt('s'); });
    // The close icon: the dialog (49 by 19) is centred on the desktop below the menu bar.
    const int x = (80 - 49) / 2 + 3 + 1, y = 1 + (23 - 19) / 2 + 1;  // 1-based
    CloseWith([&] {
        term_->send("\x1b[<0;" + std::to_string(x) + ";" + std::to_string(y) + "M");
        term_->send("\x1b[<0;" + std::to_string(x) + ";" + std::to_string(y) + "m");
    });
    Quit();
}

TEST_F(FilesDialog, ViewRunsTheViewerWithTheFullPathAndTheDialogComesBackReadAgain) {
    Start();
    OpenWith([&] { term_->alt('s'); });
    term_->press(Key::Tab);  // into the list: letter.txt, then zeta notes.txt
    term_->press(Key::Down);
    ASSERT_TRUE(term_->waitForText("zeta notes.txt      "));
    term_->alt('v');
    ASSERT_TRUE(term_->waitForText("seen.txt")) << "the list read again after the viewer ran";
    ASSERT_TRUE(term_->waitForText(Title));
    EXPECT_EQ(dir_.read("viewer.log"), "--from-shell\n" + work_ + "/zeta notes.txt\n");

    CloseWith([&] { term_->press(Key::Esc); });
    OpenWith([&] { term_->alt('s'); });
    EXPECT_TRUE(term_->row(6).find("*.*") != std::string::npos) << "a second opening: *.* again";
    CloseWith([&] { term_->press(Key::Esc); });
    Quit();
}

TEST_F(FilesDialog, ASubdirectoryMadeCurrentIsTheOneListedNext) {
    Start();
    term_->alt('c');
    ASSERT_TRUE(term_->waitForText("Change Directory"));
    ASSERT_TRUE(term_->waitForText("└──sub"));
    term_->press(Key::End);
    term_->type("/sub");
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForTextGone("Change Directory"));
    term_->alt('s');
    ASSERT_TRUE(term_->waitForText(Title));
    ASSERT_TRUE(term_->waitForText("inner.txt"));
    EXPECT_FALSE(term_->contains("letter.txt")) << term_->dump();
    CloseWith([&] { term_->press(Key::Esc); });
    Quit();
}

}  // namespace
