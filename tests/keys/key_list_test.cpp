// The key list: its rows and filter, what choosing puts into a line, and the
// list at work behind F3 in every dialog line that takes user ids.

#include "keys/key_list.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "files/encrypt_data.h"
#include "files/encrypt_dialog.h"
#include "harness/dialog_fixture.h"
#include "keys/extract_key_dialog.h"
#include "keys/key_insertion.h"
#include "keys/key_user_id_dialog.h"
#include "keys/keyring_file.h"
#include "keys/sign_key_data.h"
#include "keys/sign_key_dialog.h"
#include "keys/trust_db.h"
#include "openpgp/gpg_keyring.h"
#include "openpgp/packet_builder.h"
#include "ui/char_width.h"
#include "ui/memory_backend.h"
#include "util/temp_dir.h"

namespace tambrilo {
namespace {

using namespace packet_builder;
namespace kb = ui::kb;
using Words = std::vector<std::string>;

// Builds small PGP 2 keyrings in memory and follows their keys through the key list: parsing, rows
// and filter, the words a choice puts into a line, and the dialogs that open the list with F3.
// Parsed rings go straight into a list through listed(), while the tests of files and messages use
// TKeyList::load. Dates are fixed, so flags do not depend on the day the tests run. A dialog call
// returns once its scripted keys have ended it, so keys and steps must be queued before the call
// and the started command or EncryptData looked at after it.
constexpr std::uint32_t k1995 = 788918400;  // 1995-01-01
// The "now" of most lists here, 2000-01-01 UTC: a key from 1995 valid for 10 days has expired by
// then, one valid until 2028 has not.
constexpr std::int64_t k2000 = 946684800;
constexpr std::uint64_t kAlice = 0x1111222233334444, kBob = 0xAAAABBBBCCCCDDDD,
                        kCarol = 0x0123456789ABCDEF, kSam = 0x5555666677778888;

// One key as it stands in a keyring: the key packet, then the revocation if asked for, then the
// user ids. The order matters, as a revocation of the key itself comes before its first user id.
// With validDays 0 the key does not expire.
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

// 33 years of 365 days and 8 leap days make 12053 days to 2028-01-01, and 359 more reach 25
// December.
constexpr int kTo20281225 = 12412;  // days from 1995-01-01

// A PGP 2 revocation of the key `id` that names `issuer` as the key that made it.
std::string revocation(std::uint64_t id, std::uint64_t issuer) {
    // No user id is added, so a caller can append one that then belongs to this key. With `id` and
    // `issuer` equal the key revokes itself and the list shows R; with two different keys it shows
    // "?".
    return oldPacket(kPublicKey, v3KeyBody(id, k1995, 0)) +
           oldPacket(kSignature, bytes({3, 5, 0x20}) + bigEndian(k1995, 4) + bigEndian(issuer, 8) +
                                     bytes({1, 1, 0, 0, 0, 8, 0xff}));
}

// Raw escape bytes in a user id: the list keeps them in its row text, the screen must show a
// visible sign instead, and the user id may not be put into a line.
const std::string kCarolId = "Carol \x1b[31mRed\x1b[0m <carol@example.org>";
// Tests address these by position: Alice is key 0 on rows 0 and 1, Bob key 1 on row 2 and expired
// by k2000, Carol key 2 on row 3 and revoked.
const std::string kPublicKeys =
    key(kAlice, {"Alice <alice@example.org>", "Alice Work <alice@work.example>"}) +
    key(kBob, {"Bob <bob@example.org>"}, 10) + key(kCarol, {kCarolId}, 0, true);
const std::string kSecretKeys = key(kSam, {"Sam Secret <sam@example.org>"}, 0, false, kSecretKey);

// Gives the list an empty message whatever the parser found, so tests of messages have to go
// through TKeyList::load.
TKeyList listed(const std::string& ring) {
    openpgp::KeyringContents read = openpgp::readKeyring(ring);
    return TKeyList(std::move(read.keys), "", k2000);
}

// ---- rows and filter ----

// The date is the day a key was made, or the day it expires when it does.
TEST(KeyListRows, KeyRowsCarryIdAlgorithmDateAndFlagWithUserIdsBelow) {
    TKeyList list = listed(kPublicKeys + key(kSam, {"Sam <sam@example.org>"}, kTo20281225));
    // Takes the index of a key, not of a row: 1 is Bob, whose row is 2.
    list.toggleMark(1);
    // Bob's 10 days from 1995-01-01 end on 1995-01-11, before k2000, hence the E. In Carol's row
    // an escape byte counts as one cell: 19 cells up to the "<" and 14 for "<carol@example" fill
    // the 33.
    const Words expected = {
        "   Alice <alice@example.org>         1111222233334444 RSA 1024        1995-01-01",
        "      Alice Work <alice@work.example>",
        "*E Bob <bob@example.org>             AAAABBBBCCCCDDDD RSA 1024  until 1995-01-11",
        " R Carol \x1b[31mRed\x1b[0m <carol@example 0123456789ABCDEF RSA 1024        1995-01-01",
        "   Sam <sam@example.org>             5555666677778888 RSA 1024  until 2028-12-25",
    };
    ASSERT_EQ(list.rows().size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(list.rowText(r, 33), expected[r]) << r;
    }
}

// Wide characters take two cells, marks none: the key id stands in the
// same column whatever the user id holds, as the screen draws it.
TEST(KeyListRows, UserIdColumnCountsCellsOfTheScreen) {
    const Words ids = {
        "Plain Ascii <a@example.org>",
        "\u5c71\u7530\u592a\u90ce <yamada@example.jp>",         // 山田太郎: two cells each
        "Smiley \U0001F600\U0001F600 <s@example.org>",          // emoji: two cells each
        "Zoe\u0308 Noe\u0308l Ame\u0301lie <zoe@example.org>",  // e and a combining mark
        "\u5c71\u5c71\u5c71\u5c71\u5c71\u5c71\u5c71",           // a wide one across the edge
        "Short",
    };
    std::string ring;
    // The keys share one id and have one user id each, so a single search text finds the id in
    // every row, and row r belongs to ids[r].
    for (const std::string& id : ids) {
        ring += key(kAlice, {id});
    }
    const TKeyList list = listed(ring);
    // An odd width on purpose of the fifth id: six wide characters take 12 cells, and the seventh
    // would need cells 13 and 14, so it is dropped and a blank fills the column.
    constexpr int kCells = 13;
    std::vector<std::string> columns;
    for (std::size_t r = 0; r < ids.size(); ++r) {
        const std::string row = list.rowText(r, kCells);
        const std::size_t keyId = row.find("1111222233334444");
        ASSERT_NE(keyId, std::string::npos) << ids[r];
        // Mark, flag and a blank stand before the column and one blank after it, 17 cells in all
        // before the key id.
        EXPECT_EQ(ui::textWidth(row.substr(0, keyId)), 3 + kCells + 1) << ids[r];
        EXPECT_EQ(ui::textWidth(row), ui::textWidth(list.rowText(0, kCells))) << ids[r];
        // Positions here are bytes, not cells. The three leading characters are one byte each, and
        // the 4 taken off is those three and the blank before the key id.
        columns.push_back(row.substr(3, keyId - 4));
    }
    // Four wide characters take 8 cells, which leaves 5 for " <yam".
    EXPECT_EQ(columns[1], "\u5c71\u7530\u592a\u90ce <yam");
    EXPECT_EQ(columns[3], "Zoe\u0308 Noe\u0308l Ame\u0301l");
    EXPECT_EQ(columns[4],
              "\u5c71\u5c71\u5c71\u5c71\u5c71\u5c71 ");  // the seventh cut, a blank for it
    EXPECT_EQ(columns[5], "Short        ");
}

TEST(KeyListRows, FilterMatchesAnyUserIdOrTheKeyIdInAnyCase) {
    struct Case {
        const char* filter;
        std::vector<std::size_t> keys;  // of the rows shown
    };
    // The expected numbers are keys, one for each row shown. A match on any user id keeps the
    // whole key, so "WORK.EX" gives both of Alice's rows, {0, 0}. A leading 0x is not part of what
    // is searched, and the digits may lie anywhere in the key id.
    const Case cases[] = {{"", {0, 0, 1, 2}}, {"WORK.EX", {0, 0}},           {"0xaaaa", {1}},
                          {"ccccdd", {1}},    {"example.org", {0, 0, 1, 2}}, {"\x1b[31mred", {2}},
                          {"nobody", {}}};
    TKeyList list = listed(kPublicKeys);
    for (const Case& c : cases) {
        // The same list serves every case, so a new filter must replace the last one and not
        // narrow it: "0xaaaa" finds Bob although "WORK.EX" before it had hidden him.
        list.setFilter(c.filter);
        std::vector<std::size_t> keys;
        for (const TKeyList::Row& row : list.rows()) {
            keys.push_back(row.key);
        }
        EXPECT_EQ(keys, c.keys) << c.filter;
    }
}

// Read as pgp reads keyrings: only a regular file, of at most 256 MiB. What
// could make the list wait for ever or grow without end says so at once.
TEST(KeyListRows, FileThatGivesNoKeysOrOnlySomeSaysSoInOneLine) {
    ::testing_support::TempDir dir;
    const std::string path = dir / "pubring.pgp";
    // Returns a function that writes the data when it is called. It holds a copy, as the argument
    // is gone by the time the case runs.
    const auto file = [](std::string data) {
        return [data](const std::string& p) { std::ofstream(p, std::ios::binary) << data; };
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        std::size_t keys;
        std::string message;
    };
    // In the damaged ring both keys are equally long, so the bad bytes begin at twice the size of
    // one. Opening the FIFO for reading could block with no writer, and /dev/zero has no end, so
    // the kind of file has to be settled before any reading.
    const Case cases[] = {
        {"missing", [](const std::string&) {}, 0, "No keys in " + path + ": there is no such file"},
        {"empty", file(""), 0, "No keys in " + path},
        {"not a keyring", file("hello"), 0, "No keys in " + path + ": not readable from byte 0"},
        {"damaged after two keys", file(key(kAlice, {"A"}) + key(kBob, {"B"}) + "\xff\xff"), 2,
         "Keys up to byte " + std::to_string(key(kAlice, {"A"}).size() * 2) + " of " + path +
             " only: the rest is not readable"},
        {"whole", file(kPublicKeys), 3, ""},
        {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, 0,
         "No keys in " + path + ": not a regular file"},
        {"a link to /dev/zero", [](const std::string& p) { ::symlink("/dev/zero", p.c_str()); }, 0,
         "No keys in " + path + ": not a regular file"},
        {"a directory", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, 0,
         "No keys in " + path + ": not a regular file"},
        {"over 256 MiB",
         [&file](const std::string& p) {
             // A good keyring stretched to one byte over the limit: its three keys stand at the
             // front, yet the file is refused whole and none is listed.
             file(kPublicKeys)(p);
             ::truncate(p.c_str(), kMaxKeyringFileBytes + 1);
         },
         0, "No keys in " + path + ": larger than 256 MiB, more than is read"},
    };
    for (const Case& c : cases) {
        // Each case needs a free path: mkfifo, symlink and mkdir fail on a name that exists. For a
        // link this removes the link and not its target.
        std::filesystem::remove(path);
        c.plant(path);
        const TKeyList list = TKeyList::load(path, k2000);
        EXPECT_EQ(list.keys().size(), c.keys) << c.what;
        EXPECT_EQ(list.message(), c.message) << c.what;
    }
}

// More tiny keys than the list holds: the first ones, and a line that says so.
TEST(KeyListRows, KeyringOfMoreKeysThanTheListHoldsShowsTheFirst) {
    ::testing_support::TempDir dir;
    const std::string path = dir / "pubring.pgp";
    const std::string tiny = oldPacket(kPublicKey, v3KeyBody(kAlice, k1995, 0, 9));
    // One key more than would fit if the held bytes went to bare KeyEntry objects alone, so the
    // limit is met before the file ends. The check against half of it catches a list that stops
    // far too early.
    const std::size_t count = openpgp::kMaxHeldBytes / sizeof(openpgp::KeyEntry) + 1;
    {
        // The block closes the stream, so the whole file is written before it is loaded.
        std::ofstream out(path, std::ios::binary);
        for (std::size_t n = 0; n < count; ++n) {
            out << tiny;
        }
    }
    const TKeyList list = TKeyList::load(path, k2000);
    EXPECT_LT(list.keys().size(), count);
    EXPECT_GT(list.keys().size(), count / 2);
    EXPECT_EQ(list.message(), "The first " + std::to_string(list.keys().size()) + " keys of " +
                                  path + " only: the list holds no more");
}

// What a revocation the list could not check, and user ids it left out,
// leave to say: a "?" flag and a note on the key's rows.
TEST(KeyListRows, RevocationsNotFromTheKeyAndUserIdsLeftOutAreNoted) {
    // A key with 5000 empty user ids, to go past the number the list keeps for one key; the note
    // must give the difference.
    std::string manyIds = oldPacket(kPublicKey, v3KeyBody(kSam, k1995, 0));
    constexpr std::size_t kManyIds = 5000;
    for (std::size_t i = 0; i < kManyIds; ++i) {
        manyIds += oldPacket(kUserId, "", 1);
    }
    // Keys 0 to 3 in this order: Alice revoked by herself, Bob by a revocation naming Carol,
    // Carol, and Sam with the many user ids.
    const TKeyList list = listed(revocation(kAlice, kAlice) + revocation(kBob, kCarol) +
                                 key(kCarol, {"Carol"}) + manyIds);
    struct Case {
        std::size_t key;
        char flag;
        std::string note;
    };
    const Case cases[] = {
        {0, 'R', ""},
        {1, '?', "Revocation not checked: not issued by this key"},
        {2, ' ', ""},
        {3, ' ',
         std::to_string(kManyIds - openpgp::kMaxUserIdsPerKey) + " more user ids not listed"},
    };
    for (const Case& c : cases) {
        // Finds the first row of the key, the one with the flag. The search relies on each key
        // having a row, even one without user ids, as Alice and Bob are here.
        std::size_t row = 0;
        while (list.rows()[row].key != c.key) {
            ++row;
        }
        EXPECT_EQ(list.rowText(row, 10)[1], c.flag) << c.key;
        EXPECT_EQ(list.noteOf(row), c.note) << c.key;
    }
    // Alice, Bob and Carol take one row each, and Sam one for each user id that was kept.
    EXPECT_EQ(list.rows().size(), 3 + openpgp::kMaxUserIdsPerKey);
}

// A key switched off with GnuPG shows D; the trust database beside the
// keyring says so, and a damaged one says nothing.
TEST(KeyListRows, SwitchedOffKeysFromTheTrustDatabaseBesideTheKeyring) {
    gpg_keyring::GnuPGHome gpg;
    // The empty standard input lets gpg meet end of file at a question instead of waiting for an
    // answer.
    gpg.gpg("--command-fd 0 --edit-key rob@example.org disable save < /dev/null");
    ::testing_support::TempDir dir;
    std::ofstream(dir / "pubring.pgp", std::ios::binary) << gpg.gpg("--export");
    const std::string trust = gpg_keyring::readFile(gpg.dir() / "trustdb.gpg");
    struct Case {
        const char* what;
        std::string trustdb;
        std::string flags;  // of the four keys
    };
    // The flags are those of the four keys in turn. The second one alone depends on the trust
    // database: D when its record can be read, blank otherwise. Cutting 7 bytes off the end spoils
    // the last record and must leave the earlier ones in use.
    const Case cases[] = {
        {"as GnuPG wrote it", trust, " DER"},
        {"cut inside a record", trust.substr(0, trust.size() - 7), " DER"},
        {"no trust database", "not a trust database at all, but long enough to be one", "  ER"},
        {"empty", "", "  ER"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "trustdb.gpg");
        std::ofstream(dir / "trustdb.gpg", std::ios::binary) << c.trustdb;
        // 14600 days after k2000, in December 2039, a fixed date by which the third key has
        // expired.
        const TKeyList list = TKeyList::load(dir / "pubring.pgp", k2000 + 40 * 365 * 86400L);
        std::string flags;
        for (std::size_t r = 0; r < list.rows().size(); ++r) {
            // A key's flag stands on its first row; rows of further user ids are passed over.
            if (list.rows()[r].userId == 0) {
                flags += list.rowText(r, 10)[1];
            }
        }
        EXPECT_EQ(flags, c.flags) << c.what;
    }
    // Never waited on or read without end: the keys are listed, none off.
    for (const auto& plant : {+[](const char* p) { return ::mkfifo(p, 0600); },
                              +[](const char* p) { return ::symlink("/dev/zero", p); }}) {
        std::filesystem::remove(dir / "trustdb.gpg");
        // The planting must succeed, since a missing file would give an empty answer too and the
        // check below would prove nothing.
        ASSERT_EQ(plant((dir / "trustdb.gpg").c_str()), 0);
        EXPECT_TRUE(switchedOffKeys(dir / "trustdb.gpg").empty());
    }
}

// ---- what choosing puts in ----

TEST(KeyInsertion, KeyIdsAndUserIdsGoInAsOneWordEachOrNotAtAll) {
    const std::string longId(90, 'x');
    // A second key with Alice's key id, which makes that id ambiguous while the user ids still
    // tell the two apart.
    const std::string twin = key(kAlice, {"Twin <twin@example.org>"});
    // `row` is the focused row, counted over user ids, but `marks` are key indexes. `several` is
    // true for a recipients line, which keeps its text and takes all marked keys; otherwise the
    // chosen word replaces the line.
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
    // Too many keys: three ids of 18 characters and two blanks need 56, over the capacity of 40.
    // Two of them would fit in 37, yet nothing goes in rather than a part. The line "friend "
    // already ends in a blank and gets no second one.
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
        // A refusal must leave the line exactly as it was, which the comparison with c.line
        // checks; the note is printed to help with a failure.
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
    }
    static void write(const std::string& path, const std::string& data) {
        std::ofstream(path, std::ios::binary) << data;
    }
    std::string publicRingPath() const { return publicRing(); }
    std::string secretRingPath() const { return secretRing(); }
    // Redraws first, so that the text read back shows the state after the last key handled.
    std::vector<std::string> screenRows() {
        app.redraw();
        return ui::renderText(app.screen());
    }
    using Keys = std::vector<ui::KeyCode>;
    // Each step runs when the scripted keys are used up, inside whichever
    // dialog then runs, and gives the keys that follow.
    void steps(std::vector<std::function<Keys()>> steps) {
        // The counter is shared, so copies of the handler go on from the same step. The steps are
        // copied into the handler because it runs after this function has returned; once they are
        // used up it adds no more keys.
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
    // F3 opens the ring its line works on: Alt-S turns the user-id dialog to the secret ring, and
    // in the certify dialog the second F3, after Tab, gives Sam's key from the secret one. End
    // goes to the last row, Carol. "work" still shows both of Alice's rows, so Down is needed
    // before Alt-U takes the second user id. Its quotes in the line are gone in the argument.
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
        // Each case counts its own started commands, so those of the case before are dropped.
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
    // Ins marks Alice and moves to the next key, past her second user id, so the second Ins marks
    // Bob.
    backend.pushKeys({kb::kF3, kb::kIns, kb::kIns, kb::kEnter, kb::kAltO});
    EncryptOptions(app, file);
    ASSERT_EQ(starts.size(), 1u);
    // The line is split into one argument for each recipient, while EncryptData keeps it as a
    // single text.
    EXPECT_EQ(starts[0].args,
              (Words{"-e", file, "friend", "0x1111222233334444", "0xAAAABBBBCCCCDDDD"}));
    EXPECT_EQ(EncryptData.Recipients, "friend 0x1111222233334444 0xAAAABBBBCCCCDDDD");
}

TEST_F(KeyListDialogTest, DoubleClickChoosesTheRowUnderThePointer) {
    // The list is centred on the desktop: its first row is screen row 4.
    backend.pushKey(kb::kF3);
    backend.pushClick({10, 6}, true);  // the third row: Bob's key
    backend.pushKey(kb::kAltO);
    EncryptOptions(app, runner.root() + "/letter.txt");
    EXPECT_EQ(EncryptData.Recipients, "0xAAAABBBBCCCCDDDD");
}

TEST_F(KeyListDialogTest, ListShowsRowsSafelyAndTheStatusLineOffersF3OnlyOnKeyLines) {
    std::string withList, onLine, onRadio;
    // Tab leaves the user-id line for the radio buttons, where the status line, the last screen
    // row, must not offer F3. The first step reads it there and Shift-Tab goes back.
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
    // The screen shows ␛ in the place of an escape byte. A raw one reaching the terminal would be
    // obeyed as a colour command, which the next check rules out.
    EXPECT_NE(withList.find("Carol ␛[31mRed␛[0m <carol@ 0123456789ABCDEF"), std::string::npos)
        << withList;
    EXPECT_EQ(withList.find('\x1b'), std::string::npos);
    EXPECT_TRUE(starts.empty());
}

TEST_F(KeyListDialogTest, ReadAgainAtEachOpeningAndNeverWritten) {
    std::string missing, filtered;
    std::filesystem::remove(publicRingPath());
    backend.pushClick({3, 24});  // the status line's "F3 Keys"
    // The keyring is written while the empty list is open. Esc closes that list and F3 opens a new
    // one, which has to read the file afresh for the rest of the test to find a key.
    steps({[&] {
               missing = screenText();
               write(publicRingPath(), kPublicKeys);
               return Keys{kb::kEsc, kb::kF3, ui::charCode('z')};
           },
           [&] {
               filtered = screenText();
               // Backspace removes the z and brings the rows back, with the focus on the first;
               // two steps down pass Alice's second user id and reach Bob.
               return Keys{kb::kBack, kb::kDown, kb::kDown, kb::kEnter, kb::kAltO};
           }});
    EncryptOptions(app, runner.root() + "/letter.txt");
    EXPECT_NE(missing.find("No keys in " + publicRingPath() + ": there is no such file"),
              std::string::npos)
        << missing;
    EXPECT_NE(filtered.find("No key holds z"), std::string::npos) << filtered;
    EXPECT_NE(filtered.find("Search: z"), std::string::npos) << filtered;
    EXPECT_EQ(EncryptData.Recipients, "0xAAAABBBBCCCCDDDD");
    std::ifstream in(publicRingPath(), std::ios::binary);
    // The file must hold the same bytes as before the list was opened, chosen from and closed.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kPublicKeys);
}

TEST_F(KeyListDialogTest, ListIsDrawnAsItsPicture) {
    std::vector<std::string> picture;
    std::string title;
    bool focusShown = false;
    backend.pushKeys({kb::kF3, kb::kIns, kb::kDown});  // Alice marked, the focus on Carol
    steps({[&] {
        const std::vector<std::string> screen = screenRows();
        // The frame row with the title is kept apart from the picture, as it holds the path of the
        // test's own directory.
        title = screen[2];
        // Screen rows 3 to 22: the search line, 14 list rows from row 4 on, the focused user id,
        // the note, a blank, the help line and the lower frame.
        picture.assign(screen.begin() + 3, screen.begin() + 23);
        // Row 7 is Carol's and row 6 Bob's; the text of the picture cannot show the focus, so a
        // difference in colour between them has to.
        focusShown = app.screen().at(10, 7).colour != app.screen().at(10, 6).colour;
        return Keys{kb::kEsc, kb::kEsc};
    }});
    EncryptOptions(app, runner.root() + "/letter.txt");
    // clang-format off
    const std::vector<std::string> expected = {
        "░║ Search:                                                                    ║░",
        "░║ *  Alice <alice@example.org>  1111222233334444 RSA 1024        1995-01-01 ▲║░",
        "░║       Alice Work <alice@work.example>                                     ▒║░",
        "░║  E Bob <bob@example.org>      AAAABBBBCCCCDDDD RSA 1024  until 1995-01-11 ▒║░",
        "░║  R Carol ␛[31mRed␛[0m <carol@ 0123456789ABCDEF RSA 1024        1995-01-01 ▒║░",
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
    EncryptOptions(app, runner.root() + "/letter.txt");
    EXPECT_NE(shown.find("Alice <alice@example.org>"), std::string::npos) << shown;
    // The two bad bytes follow the last whole packet directly, so the byte named is the size of
    // the good keyring.
    EXPECT_NE(shown.find("Keys up to byte " + std::to_string(kPublicKeys.size())),
              std::string::npos)
        << shown;
}

// Under the list, the focused key's user id, and on the second line what
// its flag cannot say.
TEST_F(KeyListDialogTest, FocusedKeyShowsItsNoteUnderTheList) {
    // The user id comes after Bob's revocation and so belongs to Bob's key. The revocation names
    // Carol, whose key is not in this ring.
    write(publicRingPath(), key(kAlice, {"Alice <alice@example.org>"}) + revocation(kBob, kCarol) +
                                oldPacket(kUserId, "Bob <bob@example.org>"));
    std::vector<std::string> first, second;
    backend.pushKeys({kb::kF3});
    steps({[&] {
               first = screenRows();
               return Keys{kb::kDown};
           },
           [&] {
               second = screenRows();
               return Keys{kb::kEsc, kb::kEsc};
           }});
    EncryptOptions(app, runner.root() + "/letter.txt");
    // Guards the fixed indexes below, the highest being 19: row 5 is the list's second row, 18 the
    // user id under the list and 19 the note.
    ASSERT_GE(second.size(), 20u);
    EXPECT_NE(second[5].find("║  ? Bob <bob@example.org>"), std::string::npos) << second[5];
    EXPECT_NE(second[18].find("║ Bob <bob@example.org>"), std::string::npos) << second[18];
    EXPECT_NE(second[19].find("║ Revocation not checked: not issued by this key"),
              std::string::npos)
        << second[19];
    EXPECT_NE(first[18].find("║ Alice <alice@example.org>"), std::string::npos) << first[18];
    // Alice has no note, so the second line must not mention a revocation while the focus is on
    // her.
    EXPECT_EQ(first[19].find("Revocation"), std::string::npos) << first[19];
}

TEST_F(KeyListDialogTest, UserIdThatCannotGoInLeavesTheLineWithANote) {
    std::string note;
    backend.pushText("old");
    // End goes to Carol, whose user id holds escape bytes, so Alt-U must refuse it.
    backend.pushKeys({kb::kF3, kb::kEnd, kb::kAltU});
    steps({[&] {
        note = screenText();
        // This Enter answers the note and chooses no key: had it done so, Carol's key id would
        // stand in the command instead of "old".
        return Keys{kb::kEnter, kb::kAltO};
    }});
    KeyUserIdDialog(app, "Delete a key", "-kr ");
    EXPECT_NE(note.find("use the key id"), std::string::npos) << note;
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (Words{"-kr", "old", publicRingPath()}));
}

}  // namespace
}  // namespace tambrilo
