// The key list: its rows and filter, what choosing puts into a line, and the
// list at work behind F3 in every dialog line that takes user ids.

#include "keys/key_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/encrypt_data.h"
#include "files/encrypt_dialog.h"
#include "harness/dialog_fixture.h"
#include "keys/extract_key_dialog.h"
#include "keys/key_insertion.h"
#include "keys/key_user_id_dialog.h"
#include "keys/sign_key_data.h"
#include "keys/sign_key_dialog.h"
#include "openpgp/gpg_keyring.h"
#include "openpgp/packet_builder.h"
#include "ui/memory_backend.h"
#include "util/temp_dir.h"

namespace tambrilo {
namespace {

using namespace packet_builder;
namespace kb = ui::kb;
using Words = std::vector<std::string>;

constexpr std::uint32_t k1995 = 788918400;  // 1995-01-01
constexpr std::int64_t k2000 = 946684800;
constexpr std::uint64_t kAlice = 0x1111222233334444, kBob = 0xAAAABBBBCCCCDDDD,
                        kCarol = 0x0123456789ABCDEF, kSam = 0x5555666677778888;

std::string key(std::uint64_t id, std::vector<std::string> userIds, int validDays = 0,
                bool revoked = false, int tag = kPublicKey) {
    std::string ring = oldPacket(tag, v3KeyBody(id, k1995, validDays));
    if (revoked) {
        ring += oldPacket(kSignature, bytes({3, 5, 0x20}) + bigEndian(k1995, 4) + bigEndian(id, 8) +
                                          bytes({1, 1, 0, 0, 0, 8, 0xff}));
    }
    for (const std::string& u : userIds) {
        ring += oldPacket(kUserId, u);
    }
    return ring;
}

const std::string kCarolId = "Carol \x1b[31mRed\x1b[0m <carol@example.org>";
const std::string kPublicKeys =
    key(kAlice, {"Alice <alice@example.org>", "Alice Work <alice@work.example>"}) +
    key(kBob, {"Bob <bob@example.org>"}, 10) + key(kCarol, {kCarolId}, 0, true);
const std::string kSecretKeys = key(kSam, {"Sam Secret <sam@example.org>"}, 0, false, kSecretKey);

TKeyList listed(const std::string& ring) {
    openpgp::KeyringContents read = openpgp::readKeyring(ring);
    return TKeyList(std::move(read.keys), "", k2000);
}

// ---- rows and filter ----

TEST(KeyListRows, KeyRowsCarryIdAlgorithmDateAndFlagWithUserIdsBelow) {
    TKeyList list = listed(kPublicKeys);
    list.toggleMark(1);
    const Words expected = {
        "   Alice <alice@example.org>         1111222233334444 RSA 1024  1995-01-01",
        "      Alice Work <alice@work.example>",
        "*E Bob <bob@example.org>             AAAABBBBCCCCDDDD RSA 1024  1995-01-01",
        " R Carol \x1b[31mRed\x1b[0m <carol@example 0123456789ABCDEF RSA 1024  1995-01-01",
    };
    ASSERT_EQ(list.rows().size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(list.rowText(r, 33), expected[r]) << r;
    }
}

TEST(KeyListRows, FilterMatchesAnyUserIdOrTheKeyIdInAnyCase) {
    struct Case {
        const char* filter;
        std::vector<std::size_t> keys;  // of the rows shown
    };
    const Case cases[] = {{"", {0, 0, 1, 2}}, {"WORK.EX", {0, 0}},           {"0xaaaa", {1}},
                          {"ccccdd", {1}},    {"example.org", {0, 0, 1, 2}}, {"\x1b[31mred", {2}},
                          {"nobody", {}}};
    TKeyList list = listed(kPublicKeys);
    for (const Case& c : cases) {
        list.setFilter(c.filter);
        std::vector<std::size_t> keys;
        for (const TKeyList::Row& row : list.rows()) {
            keys.push_back(row.key);
        }
        EXPECT_EQ(keys, c.keys) << c.filter;
    }
}

TEST(KeyListRows, FileThatGivesNoKeysOrOnlySomeSaysSoInOneLine) {
    ::testing_support::TempDir dir;
    const std::string path = dir / "pubring.pgp";
    struct Case {
        const char* what;
        std::optional<std::string> content;
        std::size_t keys;
        std::string message;
    };
    const Case cases[] = {
        {"missing", std::nullopt, 0, "No keys in " + path + ": there is no such file"},
        {"empty", "", 0, "No keys in " + path},
        {"not a keyring", "hello", 0, "No keys in " + path + ": not readable from byte 0"},
        {"damaged after two keys", key(kAlice, {"A"}) + key(kBob, {"B"}) + "\xff\xff", 2,
         "Keys up to byte " + std::to_string(key(kAlice, {"A"}).size() * 2) + " of " + path +
             " only: the rest is not readable"},
        {"whole", kPublicKeys, 3, ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        if (c.content) {
            std::ofstream(path, std::ios::binary) << *c.content;
        }
        const TKeyList list = TKeyList::load(path, k2000);
        EXPECT_EQ(list.keys().size(), c.keys) << c.what;
        EXPECT_EQ(list.message(), c.message) << c.what;
    }
}

// A key switched off with GnuPG shows D; the trust database beside the
// keyring says so, and a damaged one says nothing.
TEST(KeyListRows, SwitchedOffKeysFromTheTrustDatabaseBesideTheKeyring) {
    gpg_keyring::GnuPGHome gpg;
    gpg.gpg("--command-fd 0 --edit-key rob@example.org disable save < /dev/null");
    ::testing_support::TempDir dir;
    std::ofstream(dir / "pubring.pgp", std::ios::binary) << gpg.gpg("--export");
    const std::string trust = gpg_keyring::readFile(gpg.dir() / "trustdb.gpg");
    struct Case {
        const char* what;
        std::string trustdb;
        std::string flags;  // of the four keys
    };
    const Case cases[] = {
        {"as GnuPG wrote it", trust, " DER"},
        {"cut inside a record", trust.substr(0, trust.size() - 7), " DER"},
        {"no trust database", "not a trust database at all, but long enough to be one", "  ER"},
        {"empty", "", "  ER"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "trustdb.gpg", std::ios::binary) << c.trustdb;
        const TKeyList list = TKeyList::load(dir / "pubring.pgp", k2000 + 40 * 365 * 86400L);
        std::string flags;
        for (std::size_t r = 0; r < list.rows().size(); ++r) {
            if (list.rows()[r].userId == 0) {
                flags += list.rowText(r, 10)[1];
            }
        }
        EXPECT_EQ(flags, c.flags) << c.what;
    }
}

// ---- what choosing puts in ----

TEST(KeyInsertion, KeyIdsAndUserIdsGoInAsOneWordEachOrNotAtAll) {
    const std::string longId(90, 'x');
    const std::string twin = key(kAlice, {"Twin <twin@example.org>"});
    struct Case {
        const char* what;
        std::string ring;
        std::size_t row;
        std::vector<std::size_t> marks;
        TKeyWord word;
        std::string line;
        bool several;
        std::size_t capacity;
        std::string text;  // empty: nothing put in
    };
    const Case cases[] = {
        {"key id replaces a user-id line",
         kPublicKeys,
         0,
         {},
         TKeyWord::KeyId,
         "old",
         false,
         80,
         "0x1111222233334444"},
        {"a further user id's row gives its key",
         kPublicKeys,
         1,
         {},
         TKeyWord::KeyId,
         "",
         false,
         80,
         "0x1111222233334444"},
        {"recipients keep their text",
         kPublicKeys,
         2,
         {},
         TKeyWord::KeyId,
         "friend",
         true,
         255,
         "friend 0xAAAABBBBCCCCDDDD"},
        {"marked keys all go in",
         kPublicKeys,
         3,
         {0, 2},
         TKeyWord::KeyId,
         "friend ",
         true,
         255,
         "friend 0x1111222233334444 0x0123456789ABCDEF"},
        {"marks count only in a recipients line",
         kPublicKeys,
         2,
         {0},
         TKeyWord::KeyId,
         "",
         false,
         80,
         "0xAAAABBBBCCCCDDDD"},
        {"the row's user id, quoted",
         kPublicKeys,
         1,
         {},
         TKeyWord::UserId,
         "",
         false,
         80,
         "\"Alice Work <alice@work.example>\""},
        {"marked keys' primary user ids",
         kPublicKeys,
         1,
         {0, 1},
         TKeyWord::UserId,
         "",
         true,
         255,
         "\"Alice <alice@example.org>\" \"Bob <bob@example.org>\""},
        {"user id too long", key(kBob, {longId}), 0, {}, TKeyWord::UserId, "old", false, 80, ""},
        {"too many keys", kPublicKeys, 0, {0, 1, 2}, TKeyWord::KeyId, "", true, 40, ""},
        {"user id with an escape sequence",
         kPublicKeys,
         3,
         {},
         TKeyWord::UserId,
         "",
         false,
         80,
         ""},
        {"invalid UTF-8", key(kBob, {"Bad \xff byte"}), 0, {}, TKeyWord::UserId, "", false, 80, ""},
        {"a key id two keys share", kPublicKeys + twin, 0, {}, TKeyWord::KeyId, "", false, 80, ""},
        {"yet the twin's user id goes in",
         kPublicKeys + twin,
         4,
         {},
         TKeyWord::UserId,
         "",
         false,
         80,
         "\"Twin <twin@example.org>\""},
    };
    for (const Case& c : cases) {
        TKeyList list = listed(c.ring);
        for (const std::size_t k : c.marks) {
            list.toggleMark(k);
        }
        const TKeyInsertion got =
            insertChosenKeys(list, c.row, c.word, c.line, c.several, c.capacity);
        EXPECT_EQ(got.inserted(), !c.text.empty()) << c.what << ": " << got.note;
        EXPECT_EQ(got.text, c.text.empty() ? c.line : c.text) << c.what;
    }
}

// ---- behind F3 in the dialogs ----

class KeyListDialogTest : public testing_support::DialogTest {
  protected:
    void SetUp() override {
        write(publicRingPath(), kPublicKeys);
        write(secretRingPath(), kSecretKeys);
        EncryptData = TEncryptData{};
        SignKeyData = TSignKeyData{};
    }
    static void write(const std::string& path, const std::string& data) {
        std::ofstream(path, std::ios::binary) << data;
    }
    std::string publicRingPath() const { return publicRing(); }
    std::string secretRingPath() const { return secretRing(); }
    std::vector<std::string> screenRows() {
        app.redraw();
        return ui::renderText(app.screen());
    }
    using Keys = std::vector<ui::KeyCode>;
    // Each step runs when the scripted keys are used up, inside whichever
    // dialog then runs, and gives the keys that follow.
    void steps(std::vector<std::function<Keys()>> steps) {
        auto next = std::make_shared<std::size_t>(0);
        backend.onExhausted = [steps, next](ui::MemoryBackend& b) {
            if (*next < steps.size()) {
                for (ui::KeyCode k : steps[(*next)++]()) {
                    b.pushKey(k);
                }
            }
        };
    }
    std::string screenText() {
        std::string all;
        for (const std::string& row : screenRows()) {
            all += row + "\n";
        }
        return all;
    }
};

TEST_F(KeyListDialogTest, EachLineGetsTheKeyFromTheKeyringItsCommandUses) {
    struct Case {
        const char* what;
        std::vector<ui::Event> keys;
        std::function<void(ui::Application&)> open;
        Words args;
    };
    // The keys in order; a 0 among them stands for `typed`, typed there.
    auto keys = [](std::initializer_list<ui::KeyCode> codes, std::string typed = "") {
        std::vector<ui::Event> out;
        for (ui::KeyCode k : codes) {
            if (k == 0) {
                for (char c : typed) {
                    out.push_back(ui::Event::key(ui::charCode(c)));
                }
            } else {
                out.push_back(ui::Event::key(k));
            }
        }
        return out;
    };
    const std::string pub = publicRingPath(), sec = secretRingPath();
    const Case cases[] = {
        {"user-id dialog, public keyring",
         keys({kb::kF3, 0, kb::kEnter, kb::kAltO}, "bob"),
         [](ui::Application& a) { KeyUserIdDialog(a, "Delete a key", "-kr "); },
         {"-kr", "0xAAAABBBBCCCCDDDD", pub}},
        {"user-id dialog, secret keyring",
         keys({kb::kAltS, kb::kAltU, kb::kF3, kb::kEnter, kb::kAltO}),
         [](ui::Application& a) { KeyUserIdDialog(a, "Delete a key", "-kr "); },
         {"-kr", "0x5555666677778888", sec}},
        {"extract",
         keys({kb::kF3, kb::kEnd, kb::kEnter, kb::kAltO}),
         [](ui::Application& a) { ExtractKeyDialog(a); },
         {"-kxa", "0x0123456789ABCDEF", "0x0123456789ABCDEF", pub}},
        {"certify: the key from the public ring, your own from the secret one",
         keys({kb::kF3, 0, kb::kDown, kb::kAltU, kb::kTab, kb::kF3, kb::kEnter, kb::kAltO}, "work"),
         [](ui::Application& a) { SignKeyDialog(a, "Sign and certify a key", "-ks "); },
         {"-ks", "Alice Work <alice@work.example>", "-u", "0x5555666677778888"}},
    };
    for (const Case& c : cases) {
        starts.clear();
        for (const ui::Event& e : c.keys) {
            backend.push(e);
        }
        c.open(app);
        ASSERT_EQ(starts.size(), 1u) << c.what;
        EXPECT_EQ(starts[0].args, c.args) << c.what;
    }
}

TEST_F(KeyListDialogTest, RecipientsTakeMarkedKeysAfterWhatWasTyped) {
    const std::string file = runner.root() + "/letter.txt";
    backend.pushText("friend");
    backend.pushKeys({kb::kF3, kb::kIns, kb::kIns, kb::kEnter, kb::kAltO});
    openEncryptOptions(app, file);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args,
              (Words{"-e", file, "friend", "0x1111222233334444", "0xAAAABBBBCCCCDDDD"}));
    EXPECT_EQ(EncryptData.Recipients, "friend 0x1111222233334444 0xAAAABBBBCCCCDDDD");
}

TEST_F(KeyListDialogTest, DoubleClickChoosesTheRowUnderThePointer) {
    // The list is centred on the desktop: its first row is screen row 4.
    backend.pushKey(kb::kF3);
    backend.pushClick({10, 6}, true);  // the third row: Bob's key
    backend.pushKey(kb::kAltO);
    openEncryptOptions(app, runner.root() + "/letter.txt");
    EXPECT_EQ(EncryptData.Recipients, "0xAAAABBBBCCCCDDDD");
}

TEST_F(KeyListDialogTest, ListShowsRowsSafelyAndTheStatusLineOffersF3OnlyOnKeyLines) {
    std::string withList, onLine, onRadio;
    backend.pushKeys({kb::kTab});
    steps({[&] {
               onRadio = screenRows().back();
               return Keys{kb::kShiftTab};
           },
           [&] {
               onLine = screenRows().back();
               return Keys{kb::kF3};
           },
           [&] {
               withList = screenText();
               return Keys{kb::kEsc, kb::kEsc};
           }});
    KeyUserIdDialog(app, "Delete a key", "-kr ");
    EXPECT_NE(onLine.find("F3 Keys"), std::string::npos) << onLine;
    EXPECT_EQ(onRadio.find("F3"), std::string::npos) << onRadio;
    EXPECT_NE(withList.find("Carol ␛[31mRed␛[0m <carol@exampl 0123456789ABCDEF"), std::string::npos)
        << withList;
    EXPECT_EQ(withList.find('\x1b'), std::string::npos);
    EXPECT_TRUE(starts.empty());
}

TEST_F(KeyListDialogTest, ReadAgainAtEachOpeningAndNeverWritten) {
    std::string missing, filtered;
    std::filesystem::remove(publicRingPath());
    backend.pushClick({3, 24});  // the status line's "F3 Keys"
    steps({[&] {
               missing = screenText();
               write(publicRingPath(), kPublicKeys);
               return Keys{kb::kEsc, kb::kF3, ui::charCode('z')};
           },
           [&] {
               filtered = screenText();
               return Keys{kb::kBack, kb::kDown, kb::kDown, kb::kEnter, kb::kAltO};
           }});
    openEncryptOptions(app, runner.root() + "/letter.txt");
    EXPECT_NE(missing.find("No keys in " + publicRingPath() + ": there is no such file"),
              std::string::npos)
        << missing;
    EXPECT_NE(filtered.find("No key holds z"), std::string::npos) << filtered;
    EXPECT_NE(filtered.find("Search: z"), std::string::npos) << filtered;
    EXPECT_EQ(EncryptData.Recipients, "0xAAAABBBBCCCCDDDD");
    std::ifstream in(publicRingPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kPublicKeys);
}

TEST_F(KeyListDialogTest, ListIsDrawnAsItsPicture) {
    std::vector<std::string> picture;
    std::string title;
    bool focusShown = false;
    backend.pushKeys({kb::kF3, kb::kIns, kb::kDown});  // Alice marked, the focus on Carol
    steps({[&] {
        const std::vector<std::string> screen = screenRows();
        title = screen[2];
        picture.assign(screen.begin() + 3, screen.begin() + 23);
        focusShown = app.screen().at(10, 7).colour != app.screen().at(10, 6).colour;
        return Keys{kb::kEsc, kb::kEsc};
    }});
    openEncryptOptions(app, runner.root() + "/letter.txt");
    // clang-format off
    const std::vector<std::string> expected = {
        "░║ Search:                                                                    ║░",
        "░║ *  Alice <alice@example.org>        1111222233334444 RSA 1024  1995-01-01 ▲║░",
        "░║       Alice Work <alice@work.example>                                     ▒║░",
        "░║  E Bob <bob@example.org>            AAAABBBBCCCCDDDD RSA 1024  1995-01-01 ▒║░",
        "░║  R Carol ␛[31mRed␛[0m <carol@exampl 0123456789ABCDEF RSA 1024  1995-01-01 ▒║░",
        "░║                                                                           ▒║░",
        "░║                                                                           ▒║░",
        "░║                                                                           ▒║░",
        "░║                                                                           ▒║░",
        "░║                                                                           ▒║░",
        "░║                                                                           ▒║░",
        "░║                                                                           ▒║░",
        "░║                                                                           ▒║░",
        "░║                                                                           ■║░",
        "░║                                                                           ▼║░",
        "░║ Carol ␛[31mRed␛[0m <carol@example.org>                                     ║░",
        "░║                                                                            ║░",
        "░║                                                                            ║░",
        "░║ Enter key id  Alt-U user id  Ins mark   R revoked E expired D off          ║░",
        "░╚════════════════════════════════════════════════════════════════════════════╝░",
    };
    // clang-format on
    EXPECT_EQ(picture, expected);
    EXPECT_NE(title.find(" Keys of " + publicRingPath() + " "), std::string::npos) << title;
    EXPECT_TRUE(focusShown);
}

// A keyring damaged after some keys lists them and says where it stopped.
TEST_F(KeyListDialogTest, DamageAfterTheFirstKeysIsNotedUnderThem) {
    write(publicRingPath(), kPublicKeys + "\xff\xff");
    std::string shown;
    backend.pushKeys({kb::kF3});
    steps({[&] {
        shown = screenText();
        return Keys{kb::kEsc, kb::kEsc};
    }});
    openEncryptOptions(app, runner.root() + "/letter.txt");
    EXPECT_NE(shown.find("Alice <alice@example.org>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Keys up to byte " + std::to_string(kPublicKeys.size())),
              std::string::npos)
        << shown;
}

TEST_F(KeyListDialogTest, UserIdThatCannotGoInLeavesTheLineWithANote) {
    std::string note;
    backend.pushText("old");
    backend.pushKeys({kb::kF3, kb::kEnd, kb::kAltU});
    steps({[&] {
        note = screenText();
        return Keys{kb::kEnter, kb::kAltO};
    }});
    KeyUserIdDialog(app, "Delete a key", "-kr ");
    EXPECT_NE(note.find("use the key id"), std::string::npos) << note;
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (Words{"-kr", "old", publicRingPath()}));
}

}  // namespace
}  // namespace tambrilo
