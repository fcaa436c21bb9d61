/*
 * Drives the key dialogs through an in-memory backend and checks what they show, which answers
 * they store and which pgp runs they start. A test queues text and keys, or registers a callback
 * for the open dialog, before it calls the dialog, because the call comes back only when the
 * dialog is finished. Afterwards echoed() gives the command line as shown, and starts holds the
 * arguments, working directory and PGPPATH of each run. Both the answers and starts outlive a
 * single dialog, so loops reset them between cases. The last tests repeat the main paths with a
 * GnuPG home as the keyring directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "harness/dialog_fixture.h"
#include "keys/add_keys_dialog.h"
#include "keys/extract_key_dialog.h"
#include "keys/key_commands.h"
#include "keys/key_user_id_data.h"
#include "keys/key_user_id_dialog.h"
#include "keys/sign_key_data.h"
#include "keys/sign_key_dialog.h"
#include "openpgp/packet_builder.h"

namespace tambrilo {
namespace {

using testing_support::DialogTest;
namespace kb = ui::kb;
using Words = std::vector<std::string>;

class KeyDialogTest : public DialogTest {
  protected:
    // Answers of an earlier run, which the dialog never shows.
    void SetUp() override { KeyUserIdData = TKeyUserIdData{"old", kSecretKeyring}; }
    // The title, the opening state and the focus of the dialog that runs.
    void expectOpening(const std::string& title, const ui::DataRecord& data) {
        // Captured by value, since the callback runs after this function has returned and the
        // arguments may have been temporaries.
        whenOpen([=](ui::Dialog& dialog) {
            EXPECT_EQ(dialog.title(), title);
            EXPECT_EQ(dialog.current(), dialog.children()[1]);
            EXPECT_EQ(dialog.getData(), data);
        });
    }
};

// The user id comes first, then the keyring choice, where 0 is the public keyring. This is also
// the order in which the dialog shows them.
const ui::DataRecord kEmptyKeyUserId = {std::string(), std::uint16_t{0}};

// Each key dialog as it opens, with what was typed going into its first line.
TEST_F(KeyDialogTest, EachDialogIsDrawnAsItsPicture) {
    struct Case {
        const char* what;
        // Right and bottom are exclusive: {15, 5, 65, 15} covers 50 columns and 10 rows, the size
        // of its picture.
        ui::Rect area;  // the dialog's bounds on the desktop
        std::function<void()> open;
        std::vector<std::string> picture;
    };
    // clang-format off
    const Case cases[] = {
        {"user id", {15, 5, 65, 15},
         [&] {
             backend.pushText("Alice Smith");
             KeyUserIdDialog(app, "Delete a key", "-kr ");
         },
         {
             "╔═[■]═════════════ Delete a key ═════════════════╗",
             "║                                                ║",
             "║  UserId:                                       ║",
             "║  Alice Smith                                   ║",
             "║                                                ║",
             "║  Keyring:                               Ok   ▄ ║",
             "║  (•) Public keyring                  ▀▀▀▀▀▀▀▀▀ ║",
             "║  ( ) Secret keyring                   Cancel ▄ ║",
             "║                                      ▀▀▀▀▀▀▀▀▀ ║",
             "╚════════════════════════════════════════════════╝",
         }},
        {"sign and certify", {8, 6, 72, 15},
         [&] {
             // This dialog opens with the stored answers, so they are set here instead of being
             // typed.
             SignKeyData = {"bob", "alice"};
             SignKeyDialog(app, "Sign and certify a key", "-ks ");
         },
         {
             "╔═[■]═══════════════ Sign and certify a key ═══════════════════╗",
             "║                                                              ║",
             "║  UserId who's key is to be signed and certified:      Ok   ▄ ║",
             "║  bob                                               ▀▀▀▀▀▀▀▀▀ ║",
             "║                                                     Cancel ▄ ║",
             "║  Your userId:                                      ▀▀▀▀▀▀▀▀▀ ║",
             "║  alice                                                       ║",
             "║                                                              ║",
             "╚══════════════════════════════════════════════════════════════╝",
         }},
        {"extraction", {15, 5, 65, 15},
         [&] {
             backend.pushText("alice");
             ExtractKeyDialog(app);
         },
         {
             "╔═[■]════════ Key eXtraction options ════════════╗",
             "║                                                ║",
             "║  UserId:                                       ║",
             "║  alice                                         ║",
             "║                                                ║",
             "║  Keyring:                               Ok   ▄ ║",
             "║  (•) Public keyring                  ▀▀▀▀▀▀▀▀▀ ║",
             "║  ( ) Secret keyring                   Cancel ▄ ║",
             "║                                      ▀▀▀▀▀▀▀▀▀ ║",
             "╚════════════════════════════════════════════════╝",
         }},
        {"add keys", {15, 6, 65, 13},
         [&] { executeAddKeysDialog(app, "keys.asc", "/mail/keys.asc"); },
         {
             "╔═[■]═ Add keys in keys.asc to your keyring ═════╗",
             "║                                                ║",
             "║  Keyring:                               Ok   ▄ ║",
             "║  (•) Public keyring                  ▀▀▀▀▀▀▀▀▀ ║",
             "║  ( ) Secret keyring                   Cancel ▄ ║",
             "║                                      ▀▀▀▀▀▀▀▀▀ ║",
             "╚════════════════════════════════════════════════╝",
         }},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::string> picture;
        // Registered before the dialog opens and filled in while it runs. If no dialog appeared,
        // the picture would stay empty and the comparison would fail.
        pictureWhenOpen(picture, c.area);
        c.open();
        EXPECT_EQ(picture, c.picture) << c.what;
    }
    EXPECT_TRUE(starts.empty());
}

// SetUp stored "old" and the secret keyring. The dialog opens without them, and closing it
// unconfirmed still overwrites them with the empty answers.
TEST_F(KeyDialogTest, KeyUserIdDialogOpensEmptyAndRemembersNothing) {
    expectOpening("Delete a key", kEmptyKeyUserId);
    KeyUserIdDialog(app, "Delete a key", "-kr ");
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(KeyUserIdData.UserId, "");
    EXPECT_EQ(KeyUserIdData.Keyring, kPublicKeyring);
}

TEST_F(KeyDialogTest, KeyUserIdDialogRunsTheOptionOnTheAnswers) {
    backend.pushText("Alice Smith");
    // Alt-S picks the secret keyring and Alt-O confirms.
    backend.pushKeys({kb::kAltS, kb::kAltO});
    KeyUserIdDialog(app, "Switch a public key on or off", "-kd ");
    EXPECT_EQ(echoed(), Words{"-kd Alice Smith " + secretRing()});
    ASSERT_EQ(starts.size(), 1u);
    // The echoed line is split at blanks, so an unquoted "Alice Smith" reaches pgp as two
    // arguments.
    EXPECT_EQ(starts[0].args, (Words{"-kd", "Alice", "Smith", secretRing()}));
    EXPECT_EQ(starts[0].cwd, runner.keyringDir());
    EXPECT_EQ(KeyUserIdData.UserId, "Alice Smith");
    EXPECT_EQ(KeyUserIdData.Keyring, kSecretKeyring);
}

// Each command of the Key menu that asks for a user id: its title, its
// option, and whether it runs with an empty user id (only the fingerprint
// and view-keyring commands do).
TEST_F(KeyDialogTest, EachUserIdCommandHasItsTitleAndOption) {
    struct Case {
        void (*command)(ui::Application&);
        const char* title;
        const char* option;
        bool runsEmpty;
    };
    const Case cases[] = {
        {removeKey, "Delete a key", "-kr ", false},
        {switchKey, "Switch a public key on or off", "-kd ", false},
        {viewFingerprint, "View the fingerprint of a key", "-kvc ", true},
        {viewKeyring, "View keyring/userId (wildcards allowed)", "-kvv ", true},
        {editUserId, "Edit pass phrase/userId", "-ke ", false},
        {editTrust, "Edit trust parameters of a key", "-ke ", false},
    };
    for (const Case& c : cases) {
        for (const bool typed : {false, true}) {
            // Each command runs twice, without and with a user id, so the records of the run
            // before must go or the count of one start would be wrong.
            starts.clear();
            runner.steps.clear();
            std::string title;
            if (typed) {
                backend.pushText("Bob");
            }
            // Alt-O confirms the dialog after its title has been noted, so the empty case is a
            // real attempt to run and not a cancel.
            whenOpen([&](ui::Dialog& dialog) { title = dialog.title(); }, kb::kAltO);
            c.command(app);
            EXPECT_EQ(title, c.title);
            const std::string userId = typed ? "Bob" : "";
            if (typed || c.runsEmpty) {
                // With an empty user id the echoed line has two blanks before the keyring, but
                // splitting it gives no empty argument, so the list below leaves the user id out.
                EXPECT_EQ(echoed(), Words{c.option + userId + " " + publicRing()}) << c.title;
                ASSERT_EQ(starts.size(), 1u) << c.title;
                // Drops the option's trailing blank: "-kr " has length 4, and its first 3
                // characters are the argument.
                Words args{std::string(c.option, std::strlen(c.option) - 1)};
                if (typed) {
                    args.push_back(userId);
                }
                args.push_back(publicRing());
                EXPECT_EQ(starts[0].args, args) << c.title;
            } else {
                EXPECT_TRUE(starts.empty()) << c.title;
                // A refused command does not even echo its line, unlike a run that fails on a
                // missing directory.
                EXPECT_TRUE(runner.steps.empty()) << c.title;
            }
        }
    }
}

TEST_F(KeyDialogTest, UserIdOfEightyCharactersIsTheLongest) {
    // Five characters more than the line holds; the surplus at the end is dropped and the first 80
    // are stored and passed on.
    backend.pushText(std::string(85, 'u'));
    backend.pushKey(kb::kAltO);
    KeyUserIdDialog(app, "Delete a key", "-kr ");
    EXPECT_EQ(KeyUserIdData.UserId, std::string(80, 'u'));
    EXPECT_EQ(echoed(), Words{"-kr " + std::string(80, 'u') + " " + publicRing()});
}

// Double quotes group words and are then removed, so "Bob B" is one argument. The star and the
// semicolon arrive as plain characters, with no shell in between to act on them.
TEST_F(KeyDialogTest, UserIdGoesAsTyped) {
    backend.pushText("\"Bob B\" *;-kg");
    backend.pushKey(kb::kAltO);
    KeyUserIdDialog(app, "View keyring/userId (wildcards allowed)", "-kvv ");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (Words{"-kvv", "Bob B", "*;-kg", publicRing()}));
}

// Cancel only prevents the run: this dialog stores what was typed even then, whereas the sign and
// extract dialogs keep their earlier answers.
TEST_F(KeyDialogTest, CancelRunsNothing) {
    backend.pushText("alice");
    backend.pushKey(kb::kAltC);
    KeyUserIdDialog(app, "Delete a key", "-kr ");
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(KeyUserIdData.UserId, "alice");
}

// The command line is still echoed, but with its directory missing pgp is not started.
TEST_F(KeyDialogTest, MissingKeyringDirectoryRunsNothingButThePrompt) {
    Settings.DirectoryData.KeyringDir = runner.root() + "/missing";
    backend.pushText("alice");
    backend.pushKey(kb::kAltO);
    KeyUserIdDialog(app, "Delete a key", "-kr ");
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(echoed(), Words{"-kr alice " + runner.root() + "/missing/pubring.pgp"});
}

TEST_F(KeyDialogTest, SignKeyRunsAndKeepsTheAnswersForTheNextOpening) {
    expectOpening("Sign and certify a key", {std::string(), std::string()});
    backend.pushText("bob");
    // Tab moves from the user id to be signed to the own user id.
    backend.pushKey(kb::kTab);
    backend.pushText("alice");
    backend.pushKey(kb::kAltO);
    SignKeyDialog(app, "Sign and certify a key", "-ks ");
    EXPECT_EQ(echoed(), Words{"-ks bob -u alice"});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (Words{"-ks", "bob", "-u", "alice"}));
    EXPECT_EQ(starts[0].cwd, runner.keyringDir());

    // The answers survive the run, so the second opening shows them again; the extract dialog, by
    // contrast, clears its answers after a run.
    expectOpening("Sign and certify a key", {std::string("bob"), std::string("alice")});
    SignKeyDialog(app, "Sign and certify a key", "-ks ");
}

// Each line has its own limit of 80, so overfilling the first does not spill into the second.
TEST_F(KeyDialogTest, SignKeyLinesHoldAtMostEightyCharacters) {
    backend.pushText(std::string(85, 's'));
    backend.pushKey(kb::kTab);
    backend.pushText(std::string(85, 'o'));
    backend.pushKey(kb::kAltO);
    SignKeyDialog(app, "Sign and certify a key", "-ks ");
    EXPECT_EQ(SignKeyData.SignUserId, std::string(80, 's'));
    EXPECT_EQ(SignKeyData.OwnUserId, std::string(80, 'o'));
}

TEST_F(KeyDialogTest, SignKeyCancelChangesNothing) {
    SignKeyData = {"bob", "alice"};
    // End puts the cursor behind "bob", so the typed text would make "bobby"; Esc must throw that
    // away.
    backend.pushKey(kb::kEnd);
    backend.pushText("by");
    backend.pushKey(kb::kEsc);
    SignKeyDialog(app, "Sign and certify a key", "-ks ");
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(SignKeyData.SignUserId, "bob");
    EXPECT_EQ(SignKeyData.OwnUserId, "alice");
}

// With no own user id, the one key of the secret keyring certifies; with
// none, several or a keyring not read whole, the warning and nothing runs.
TEST_F(KeyDialogTest, SignKeyWithoutOwnUserIdTakesTheOnlySecretKeyElseWarns) {
    using namespace packet_builder;
    // One key in the ring is a secret key packet followed by its user id packet. Only the key id
    // differs between calls, and it is what pgp gets as "-u 0x..." when the own user id is left
    // empty.
    const auto secretKey = [](std::uint64_t id) {
        return oldPacket(kSecretKey, v3KeyBody(id, 788918400, 0) + "secret part") +
               oldPacket(kUserId, "Own <own@example.org>");
    };
    struct Case {
        const char* what;
        // nullopt means that there is no file, while "" means a file that exists but holds no
        // keys. Both must lead to the warning.
        std::optional<std::string> secring;
        Words args;  // empty: the warning
    };
    const Case cases[] = {
        {"no secret keyring", std::nullopt, {}},
        {"one key", secretKey(0x5555666677778888), {"-ks", "bob", "-u", "0x5555666677778888"}},
        {"two keys", secretKey(0x5555666677778888) + secretKey(0x1111222233334444), {}},
        {"one key, then damage", secretKey(0x5555666677778888) + "\xff\xff", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        // Removes the ring of the case before, so that a case without a file really has none.
        // Removing a file that is not there is no error.
        std::filesystem::remove(secretRing());
        if (c.secring) {
            // The temporary stream closes at the end of the statement, so the whole ring is on
            // disk before the dialog looks for it.
            std::ofstream(secretRing(), std::ios::binary) << *c.secring;
        }
        starts.clear();
        // The dialog opens with the stored answers, so without this reset the "bob" of the
        // previous case would already be in the line.
        SignKeyData = TSignKeyData{};
        backend.pushText("bob");
        backend.pushKey(kb::kAltO);
        std::vector<std::string> box;
        bool fired = false;
        // Called when the queued input has run out, which is when the warning box waits for a key.
        // The first call takes the picture and queues Enter to close the box; exchange() returns
        // the old flag, so later calls do nothing.
        backend.onExhausted = [&](ui::MemoryBackend& b) {
            if (std::exchange(fired, true)) {
                return;
            }
            // The screen is brought up to date first, so that the picture includes the box.
            app.redraw();
            box = ui::renderText(b.screen, {20, 8, 60, 17});
            b.pushKey(kb::kEnter);
        };
        SignKeyDialog(app, "Sign and certify a key", "-ks ");
        EXPECT_EQ(SignKeyData.SignUserId, "bob") << c.what;
        // The key id found in the ring goes to pgp only; it is not written back as an answer.
        EXPECT_EQ(SignKeyData.OwnUserId, "") << c.what;
        if (!c.args.empty()) {
            ASSERT_EQ(starts.size(), 1u) << c.what;
            EXPECT_EQ(starts[0].args, c.args) << c.what;
            continue;
        }
        EXPECT_TRUE(starts.empty()) << c.what;
        // The lines are joined so that a failure can print the whole box. The newlines between
        // them mean that a searched phrase has to stand within one line.
        std::string shown;
        for (const std::string& line : box) {
            shown += line + "\n";
        }
        EXPECT_NE(shown.find("Warning"), std::string::npos) << c.what << "\n" << shown;
        EXPECT_NE(shown.find("Sorry, but you forgot to"), std::string::npos) << c.what;
    }
}

// The first opening is closed unconfirmed and runs nothing; the second picks the secret keyring
// and runs. The user id appears twice because it also names the key file, and the answers are
// cleared once the run has been started.
TEST_F(KeyDialogTest, ExtractKeyRunsThenForgetsTheAnswers) {
    expectOpening("Key eXtraction options", kEmptyKeyUserId);
    ExtractKeyDialog(app);
    EXPECT_TRUE(starts.empty());

    backend.pushText("alice");
    backend.pushKeys({kb::kAltS, kb::kAltO});
    ExtractKeyDialog(app);
    EXPECT_EQ(echoed(), Words{"-kxa alice alice " + secretRing()});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (Words{"-kxa", "alice", "alice", secretRing()}));
    EXPECT_EQ(ExtractKeyData.UserId, "");
    EXPECT_EQ(ExtractKeyData.Keyring, kPublicKeyring);
}

// Confirming with an empty user id stores the answers without a run, so the secret keyring stays
// chosen: clearing belongs to the run. Cancelling afterwards leaves "kept" in place although
// "alice" was typed.
TEST_F(KeyDialogTest, ExtractKeyWithEmptyUserIdOrCancelRunsNothing) {
    backend.pushKeys({kb::kAltS, kb::kAltO});
    ExtractKeyDialog(app);
    EXPECT_EQ(ExtractKeyData.Keyring, kSecretKeyring) << "answers stored, nothing run";
    ExtractKeyData = {"kept", kPublicKeyring};
    backend.pushText("alice");
    backend.pushKey(kb::kAltC);
    ExtractKeyDialog(app);
    EXPECT_EQ(ExtractKeyData.UserId, "kept");
    EXPECT_TRUE(starts.empty());
}

// The short name serves only for the title, and the command gets the full path. The dialog's
// record holds a single value, the keyring choice.
TEST_F(KeyDialogTest, AddKeysTitleShowsTheNameAndPgpGetsTheWholeFile) {
    const std::string file = runner.root() + "/mail/keys.asc";
    expectOpening("Add keys in keys.asc to your keyring", {std::uint16_t{0}});
    executeAddKeysDialog(app, "keys.asc", file);
    EXPECT_TRUE(starts.empty());

    backend.pushKey(kb::kAltO);
    executeAddKeysDialog(app, "keys.asc", file);
    EXPECT_EQ(echoed(), Words{"-ka " + file + " " + publicRing()});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (Words{"-ka", file, publicRing()}));
}

TEST_F(KeyDialogTest, AddKeysTitleIsCutAtEightyAndTheWildcardGoesToPgp) {
    const std::string name(70, 'n');
    whenOpen([&](ui::Dialog& dialog) {
        // The full title has 12 + 70 + 16 = 98 characters, so the cut at 80 leaves 68 of the n's
        // and none of the text after the name.
        EXPECT_EQ(dialog.title(), ("Add keys in " + name + " to your keyring").substr(0, 80));
    });
    executeAddKeysDialog(app, name, "/x");
    whenOpen(
        [](ui::Dialog& dialog) { EXPECT_EQ(dialog.title(), "Add keys in *.* to your keyring"); },
        kb::kAltO);
    executeAddKeysDialog(app, "*.*", "/work dir/*.*");
    ASSERT_EQ(starts.size(), 1u);
    // The path stays one argument despite its blank, and the pattern is passed on unexpanded.
    EXPECT_EQ(starts[0].args, (Words{"-ka", "/work dir/*.*", publicRing()}));
}

// The key directory as a GnuPG home: the keyring choice names the home's
// public or secret keys by the keyring files' names, and pgp runs in the
// home and gets it as PGPPATH.
class GnupgHomeKeyDialogTest : public KeyDialogTest {
  protected:
    void SetUp() override {
        // The base SetUp is kept, so these tests too start with earlier answers that the user id
        // dialog must not show.
        KeyDialogTest::SetUp();
        // This file makes the keyring directory count as a GnuPG home, so it has to exist before a
        // dialog is opened.
        std::ofstream(runner.keyringDir() + "/pubring.kbx") << std::string(200, 'k');
    }
    void expectRunInTheHome(const Words& args) {
        // A failed ASSERT leaves only this helper, so the calling test goes on with its next
        // check.
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].args, args);
        EXPECT_EQ(starts[0].cwd, runner.keyringDir());
        EXPECT_EQ(starts[0].pgpPath, runner.keyringDir());
    }
};

// Without an own user id the home's default key certifies: no "-u", no
// warning, and no look into a secret keyring file the home does not have.
TEST_F(GnupgHomeKeyDialogTest, CertifyLeavesOutTheOwnUserIdWhenItIsEmpty) {
    const struct {
        const char* own;
        Words args;
    } cases[] = {
        {"", {"-ks", "bob"}},
        {"alice", {"-ks", "bob", "-u", "alice"}},
    };
    for (const auto& c : cases) {
        starts.clear();
        SignKeyData = TSignKeyData{};
        backend.pushText("bob");
        backend.pushKey(kb::kTab);
        // In the first case this types nothing, which leaves the own user id empty.
        backend.pushText(c.own);
        backend.pushKey(kb::kAltO);
        bool boxShown = false;
        // Alt-O should finish the dialog before the input runs out, so a call here means that a
        // box is waiting. Enter closes it, so the test fails on the flag and does not hang.
        backend.onExhausted = [&](ui::MemoryBackend& b) {
            boxShown = true;
            b.pushKey(kb::kEnter);
        };
        SignKeyDialog(app, "Sign and certify a key", "-ks ");
        EXPECT_FALSE(boxShown) << c.own;
        expectRunInTheHome(c.args);
        EXPECT_EQ(SignKeyData.OwnUserId, c.own);
    }
}

// Adding a PGP 2 keyring's keys: the file as chosen, the home's public or
// secret keys as the keyring.
TEST_F(GnupgHomeKeyDialogTest, AddKeysNamesTheHomesKeyringFiles) {
    // The file's own name does not decide the keyring: secring.pgp is added to the public keys
    // when Alt-P is chosen. The blank in its directory must not split the argument.
    const std::string file = runner.root() + "/old keys/secring.pgp";
    const struct {
        ui::KeyCode choice;
        std::string keyring;
    } cases[] = {{kb::kAltP, publicRing()}, {kb::kAltS, secretRing()}};
    for (const auto& c : cases) {
        starts.clear();
        backend.pushKeys({c.choice, kb::kAltO});
        executeAddKeysDialog(app, "secring.pgp", file);
        expectRunInTheHome({"-ka", file, c.keyring});
    }
}

TEST_F(GnupgHomeKeyDialogTest, KeyringChoiceNamesTheHomesPublicOrSecretKeys) {
    const struct {
        ui::KeyCode choice;
        std::string keyring;
    } cases[] = {{kb::kAltP, publicRing()}, {kb::kAltS, secretRing()}};
    for (const auto& c : cases) {
        starts.clear();
        backend.pushText("alice");
        // The keyring is chosen explicitly in both cases, so the public one does not rest on the
        // dialog's default.
        backend.pushKeys({c.choice, kb::kAltO});
        KeyUserIdDialog(app, "View keyring", "-kvv ");
        expectRunInTheHome({"-kvv", "alice", c.keyring});
    }
}

}  // namespace
}  // namespace tambrilo
