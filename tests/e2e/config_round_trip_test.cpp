/*
 * Changes the settings in four option dialogs, saves them, and checks them twice: as lines of the
 * configuration file, then as shown by a second run of the shell. The first run must have quit
 * before the file is read and the second starts, so what the dialogs show then can come only from
 * what was saved. The second run leaves its dialogs with Esc and saves nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_session.h"

// Every option dialog changed, saved, and shown again by the next run.
namespace {

using harness::Key;

class ConfigRoundTrip : public e2e::ConfigSession {};

TEST_F(ConfigRoundTrip, WhatTheDialogsSavedIsShownByTheNextRun) {
    const std::string pgpDir = path("pgpdir");
    const std::string keys = path("keys");
    start();
    openOption('d', "Directory setup");
    ASSERT_TRUE(term->waitForText(pgpDir));  // the effective value, stored
    retype(pgpDir + "/");
    term->press(Key::Tab);
    retype(keys);
    term->press(Key::Tab);
    retype("pgp_double");
    term->press(Key::Tab);
    close(Key::Enter, "Directory setup");

    openOption('w', "Swapping options");
    term->alt('e');
    term->press(Key::Tab);
    // Typed with a trailing slash, unlike the value expected in the file, /var/swap.
    retype("/var/swap/");
    term->press(Key::Tab);
    close(Key::Enter, "Swapping options");

    openOption('e', "External Program Commandlines");
    retype("less -R");
    term->press(Key::Tab);
    retype("vi");
    term->press(Key::Tab);
    retype("mutt -s hello");
    term->press(Key::Tab);
    close(Key::Enter, "External Program Commandlines");

    openOption('v', "Video configuration");
    term->alt('l');
    term->press(Key::Tab);
    close(Key::Enter, "Video configuration");
    // Taken with the dialogs closed, so that a message box left by saving would show up as a
    // difference.
    const std::string before = term->screenText();
    saveOptions();
    // Leaves time for a late message to be drawn before the screens are compared.
    term->pump(200);
    EXPECT_EQ(term->screenText(), before) << "Save options says nothing when it succeeds";
    quit();

    const std::vector<std::string> lines = configLines();
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[1], pgpDir + "/");  // as typed: the accessor strips it at use
    EXPECT_EQ(lines[2], keys);
    EXPECT_EQ(lines[3], "/var/swap");  // made effective when the dialog closed
    EXPECT_EQ(lines[4], "EMS");
    EXPECT_EQ(lines[5], "pgp_double");
    EXPECT_EQ(lines[10], "less -R");
    EXPECT_EQ(lines[11], "vi");
    EXPECT_EQ(lines[12], "mutt -s hello");
    EXPECT_EQ(lines[22], "LCD");

    start();
    openOption('d', "Directory setup");
    // The space after the path matters: the file holds the directory with a slash, the dialog must
    // show it without one.
    EXPECT_TRUE(term->contains(pgpDir + " ")) << term->dump();
    EXPECT_TRUE(term->contains(keys)) << term->dump();
    EXPECT_TRUE(term->contains("pgp_double")) << term->dump();
    close(Key::Esc, "Directory setup");
    openOption('w', "Swapping options");
    EXPECT_TRUE(term->contains("(•) EMS memory")) << term->dump();
    EXPECT_TRUE(term->contains("/var/swap")) << term->dump();
    close(Key::Esc, "Swapping options");
    openOption('e', "External Program Commandlines");
    for (const char* command : {"less -R", "vi", "mutt -s hello"}) {
        EXPECT_TRUE(term->contains(command)) << command << "\n" << term->dump();
    }
    close(Key::Esc, "External Program Commandlines");
    openOption('v', "Video configuration");
    EXPECT_TRUE(term->contains("(•) LCD")) << term->dump();
    close(Key::Esc, "Video configuration");
    quit();
}

}  // namespace
