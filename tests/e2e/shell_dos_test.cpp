// The DOS shell command in a real terminal: the user's shell starts, and
// leaving it brings the shell's screen back without a prompt.

#include <gtest/gtest.h>

#include <string>

#include "shell_session.h"

namespace {

using e2e::kMenuBarText;
using harness::Key;

class DosShell : public e2e::ShellSession {};

TEST_F(DosShell, CtrlF10StartsTheShellAndExitReturnsWithoutAPrompt) {
    configureDouble();
    env = {"SHELL=/bin/sh", "PS1=sub$ "};
    start();
    term->press(Key::CtrlF10);
    ASSERT_TRUE(term->waitForText("sub$"));
    EXPECT_EQ(term->row(0).rfind("/bin/sh", 0), 0u) << term->dump();
    term->type("echo inside-$((6*7))\r");
    ASSERT_TRUE(term->waitForText("inside-42"));
    // Ctrl-C goes to the shell's child, not to us.
    term->type("sleep 30\r");
    term->pump(200);
    term->ctrl('c');
    term->type("echo after-$((1+1))\r");
    ASSERT_TRUE(term->waitForText("after-2"));
    term->type("exit\r");
    ASSERT_TRUE(term->waitForText(kMenuBarText));
    term->pump(100);
    EXPECT_FALSE(term->contains("Press any key"));
    EXPECT_FALSE(term->contains("sub$"));
    EXPECT_TRUE(term->running());
    quit();
}

TEST_F(DosShell, MessageEditorRunsItsCommandLine) {
    makeKeyDir("keys");
    tambrilo::TSettings settings = doubleSettings();
    settings.ExternalProgramData.MessageEditorCmd = "echo editing-$((2*21)); read answer";
    writeConfig(settings);
    env = {"SHELL=/bin/sh"};
    start();
    term->alt('m');
    ASSERT_TRUE(term->waitForText("editing-42"));
    term->type("\r");
    ASSERT_TRUE(term->waitForText(kMenuBarText));
    EXPECT_FALSE(term->contains("Press any key"));
}

TEST_F(DosShell, NoMessageEditorShowsTheErrorBox) {
    configureDouble();
    env = {"PATH=" + dir.path().string()};  // no sensible-editor, and no $VISUAL or $EDITOR
    start();
    term->alt('m');
    ASSERT_TRUE(term->waitForText("No message-editor installed."));
    EXPECT_TRUE(term->contains("Error"));
    term->press(Key::Enter);
    EXPECT_TRUE(term->waitForTextGone("No message-editor installed."));
}

}  // namespace
