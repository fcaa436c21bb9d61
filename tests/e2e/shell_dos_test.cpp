// The DOS shell command in a real terminal: the user's shell starts, and
// leaving it brings the shell's screen back without a prompt.

#include <gtest/gtest.h>

#include <string>

#include "shell_session.h"

namespace {

using e2e::MenuBarText;
using harness::Key;

class DosShell : public e2e::ShellSession {};

TEST_F(DosShell, CtrlF10StartsTheShellAndExitReturnsWithoutAPrompt) {
    ConfigureDouble();
    env_ = {"SHELL=/bin/sh", "PS1=sub$ "};
    Start();
    term_->press(Key::CtrlF10);
    ASSERT_TRUE(term_->waitForText("sub$"));
    EXPECT_EQ(term_->row(0).rfind("/bin/sh", 0), 0u) << term_->dump();
    term_->type("echo inside-$((6*7))\r");
    ASSERT_TRUE(term_->waitForText("inside-42"));
    // Ctrl-C goes to the shell's child, not to us.
    term_->type("sleep 30\r");
    term_->pump(200);
    term_->ctrl('c');
    term_->type("echo after-$((1+1))\r");
    ASSERT_TRUE(term_->waitForText("after-2"));
    term_->type("exit\r");
    ASSERT_TRUE(term_->waitForText(MenuBarText));
    term_->pump(100);
    EXPECT_FALSE(term_->contains("Press any key"));
    EXPECT_FALSE(term_->contains("sub$"));
    EXPECT_TRUE(term_->running());
    Quit();
}

TEST_F(DosShell, MessageEditorRunsItsCommandLine) {
    MakeKeyDir("keys");
    tambrilo::TSettings settings = DoubleSettings();
    settings.ExternalProgramData.MessageEditorCmd = "echo editing-$((2*21)); read answer";
    WriteConfig(settings);
    env_ = {"SHELL=/bin/sh"};
    Start();
    term_->alt('m');
    ASSERT_TRUE(term_->waitForText("editing-42"));
    term_->type("\r");
    ASSERT_TRUE(term_->waitForText(MenuBarText));
    EXPECT_FALSE(term_->contains("Press any key"));
}

TEST_F(DosShell, NoMessageEditorShowsTheErrorBox) {
    ConfigureDouble();
    Start();
    term_->alt('m');
    ASSERT_TRUE(term_->waitForText("No message-editor installed."));
    EXPECT_TRUE(term_->contains("Error"));
    term_->press(Key::Enter);
    EXPECT_TRUE(term_->waitForTextGone("No message-editor installed."));
}

}  // namespace
