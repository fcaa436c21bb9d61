#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_session.h"

// Every option dialog changed, saved, and shown again by the next run.
namespace {

using harness::Key;

class ConfigRoundTrip : public e2e::ConfigSession {};

TEST_F(ConfigRoundTrip, WhatTheDialogsSavedIsShownByTheNextRun) {
    const std::string pgpDir = Path("pgpdir");
    const std::string keys = Path("keys");
    Start();
    OpenOption('d', "Directory setup");
    ASSERT_TRUE(term_->waitForText(pgpDir));  // the effective value, stored
    Retype(pgpDir + "/");
    term_->press(Key::Tab);
    Retype(keys);
    term_->press(Key::Tab);
    Retype("pgp_double");
    term_->press(Key::Tab);
    Close(Key::Enter, "Directory setup");

    OpenOption('w', "Swapping options");
    term_->alt('e');
    term_->press(Key::Tab);
    Retype("/var/swap/");
    term_->press(Key::Tab);
    Close(Key::Enter, "Swapping options");

    OpenOption('e', "External Program Commandlines");
    Retype("less -R");
    term_->press(Key::Tab);
    Retype("vi");
    term_->press(Key::Tab);
    Retype("mutt -s hello");
    term_->press(Key::Tab);
    Close(Key::Enter, "External Program Commandlines");

    OpenOption('v', "Video configuration");
    term_->alt('l');
    term_->press(Key::Tab);
    Close(Key::Enter, "Video configuration");
    const std::string before = term_->screenText();
    SaveOptions();
    term_->pump(200);
    EXPECT_EQ(term_->screenText(), before) << "Save options says nothing when it succeeds";
    Quit();

    const std::vector<std::string> lines = ConfigLines();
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

    Start();
    OpenOption('d', "Directory setup");
    EXPECT_TRUE(term_->contains(pgpDir + " ")) << term_->dump();
    EXPECT_TRUE(term_->contains(keys)) << term_->dump();
    EXPECT_TRUE(term_->contains("pgp_double")) << term_->dump();
    Close(Key::Esc, "Directory setup");
    OpenOption('w', "Swapping options");
    EXPECT_TRUE(term_->contains("(•) EMS memory")) << term_->dump();
    EXPECT_TRUE(term_->contains("/var/swap")) << term_->dump();
    Close(Key::Esc, "Swapping options");
    OpenOption('e', "External Program Commandlines");
    for (const char* command : {"less -R", "vi", "mutt -s hello"}) {
        EXPECT_TRUE(term_->contains(command)) << command << "\n" << term_->dump();
    }
    Close(Key::Esc, "External Program Commandlines");
    OpenOption('v', "Video configuration");
    EXPECT_TRUE(term_->contains("(•) LCD")) << term_->dump();
    Close(Key::Esc, "Video configuration");
    Quit();
}

}  // namespace
