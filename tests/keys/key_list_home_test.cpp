// The key list on a key directory that is a GnuPG home: its public keys from
// the keybox or keyring gpg keeps, its secret keys by the agent's keygrip
// files, as gpg lists them.

#include "keys/key_list_home.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/encrypt_data.h"
#include "files/encrypt_dialog.h"
#include "harness/dialog_fixture.h"
#include "keys/key_list.h"
#include "keys/key_list_dialog.h"
#include "keys/key_list_gpg.h"
#include "openpgp/key_packet.h"
#include "openpgp/keybox_builder.h"
#include "openpgp/keybox_home.h"
#include "openpgp/keygrip.h"
#include "ui/memory_backend.h"
#include "util/temp_dir.h"
#include "util/upper_hex.h"

namespace tambrilo {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Loads a key list from directories laid out as GnuPG homes and compares it with what gpg prints
// for the same home, or with texts written out by hand where the home is built byte by byte. The
// name passed to TKeyList::load picks the side, pubring.pgp for public keys and secring.pgp for
// secret ones, even where no such file exists. Both keyIdsOf overloads reduce a listing to a set
// of key ids, so order is not compared through them. The last test takes the same path through the
// encryption dialog.
std::set<std::string> keyIdsOf(const TKeyList& list) {
    std::set<std::string> out;
    for (const openpgp::KeyEntry& k : list.keys()) {
        out.insert(openpgp::keyIdHex(k.keyId));
    }
    return out;
}

std::set<std::string> keyIdsOf(const std::vector<gpg_keyring::Listed>& listed) {
    std::set<std::string> out;
    for (const gpg_keyring::Listed& k : listed) {
        out.insert(k.keyId);
    }
    return out;
}

// One home serves the whole suite, built before its first test and freed after its last. A test
// that added or deleted a key in it would change what the others find, such as the six secret keys
// two of them count.
class GnupgHomeKeyList : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { home = std::make_unique<keybox_home::KeyboxHome>(); }
    static void TearDownTestSuite() { home.reset(); }
    static std::unique_ptr<keybox_home::KeyboxHome> home;
};
std::unique_ptr<keybox_home::KeyboxHome> GnupgHomeKeyList::home;

// Each key's row as gpg lists the key: key id, flag, user ids, primary first.
TEST_F(GnupgHomeKeyList, PublicKeysAreWhatGpgListsFromTheKeybox) {
    // gpg judges expiry by the real clock, so the list must be given the current time too, or the
    // E flags could differ.
    const std::int64_t now = std::time(nullptr);
    const TKeyList list = TKeyList::load(home->dir() / "pubring.pgp", now);
    const std::vector<gpg_keyring::Listed> expected =
        gpg_keyring::listedByGpg(home->gpg("--with-colons --list-keys"));
    EXPECT_EQ(list.message(), "");
    EXPECT_EQ(list.source(), home->keybox());
    ASSERT_EQ(list.keys().size(), expected.size());
    // Rows and keys run at different speeds, since a key takes one row for each user id: after a
    // first key with two user ids, k is 1 and row is 2.
    std::size_t row = 0;
    for (std::size_t k = 0; k < expected.size(); ++k, ++row) {
        const gpg_keyring::Listed& e = expected[k];
        SCOPED_TRACE(e.keyId);
        const std::string text = list.rowText(row, 30);
        // Column 0 of a row holds the mark and column 1 the flag, hence text[1] below.
        const char flag = e.validity == "r" ? 'R' : e.validity == "e" ? 'E' : ' ';
        EXPECT_EQ(text[1], flag) << text;
        EXPECT_NE(text.find(e.keyId), std::string::npos) << text;
        Words ids = {list.userIdOf(row)};
        // Rows with a userId other than 0 are further user ids of the same key. The loop stops on
        // the key's last row, and the ++row of the outer loop then steps to the next key.
        while (row + 1 < list.rows().size() && list.rows()[row + 1].userId != 0) {
            ids.push_back(list.userIdOf(++row));
        }
        EXPECT_EQ(ids, e.userIds);
        EXPECT_FALSE(list.keys()[k].secret);
    }
}

// Rob's secret key was deleted; of the NIST key only its subkey's is left,
// and gpg still lists it as a secret key ("sec#").
TEST_F(GnupgHomeKeyList, SecretKeysAreThoseGpgListsAsSecret) {
    const TKeyList list = TKeyList::load(home->dir() / "secring.pgp", std::time(nullptr));
    const std::vector<gpg_keyring::Listed> secret =
        gpg_keyring::listedByGpg(home->gpg("--with-colons --list-secret-keys"));
    EXPECT_EQ(keyIdsOf(list), keyIdsOf(secret));
    EXPECT_EQ(list.keys().size(), 6u);
    // Fields of a colon record are counted from 0 with the record type, so 4 is the key id of
    // "pub" and, further down, 9 the fingerprint of "fpr".
    EXPECT_EQ(
        keyIdsOf(list).count(home->field(home->gpg("--with-colons -k rob@example.org"), "pub", 4)),
        0u);
    EXPECT_EQ(list.message(), "");
    EXPECT_EQ(list.source(), home->dir().path() + " with their secret keys");
    for (const openpgp::KeyEntry& k : list.keys()) {
        EXPECT_TRUE(k.secret);
    }
    TKeyListDialog dialog(TKeyList::load(home->dir() / "secring.pgp", 0),
                          home->dir() / "secring.pgp", false);
    EXPECT_EQ(dialog.title(), "Keys of " + home->dir().path() + " with their secret keys");
}

// A home of GnuPG's older keyring file, pubring.gpg, beside the agent's keys.
TEST(GnupgHomeKeyring, PublicAndSecretKeysFromPubringGpg) {
    ::testing_support::TempDir dir;
    const std::string home = dir.path();
    fs::create_directory(home + "/private-keys-v1.d");
    // An empty pubring.gpg that is already there makes gpg keep to the older format; without it
    // gpg would create pubring.kbx, which the first ASSERT below rules out.
    std::ofstream(home + "/pubring.gpg", std::ios::binary) << "";
    const std::string run =
        "GNUPGHOME=" + home + " gpg --batch --yes --passphrase '' --pinentry-mode loopback ";
    gpg_keyring::capture(run + "--quick-gen-key 'Kay Ring <kay@example.org>' ed25519 sign 0 2>&1");
    gpg_keyring::capture(run + "--quick-gen-key 'Pub Only <pub@example.org>' ed25519 sign 0 2>&1");
    // In batch mode gpg deletes a secret key only when it is named by its full fingerprint.
    const std::string pubFpr = gpg_keyring::GnuPGHome::field(
        gpg_keyring::capture(run + "--with-colons -k pub@example.org"), "fpr", 9);
    gpg_keyring::capture(run + "--delete-secret-keys " + pubFpr + " 2>&1");
    const std::vector<gpg_keyring::Listed> all =
        gpg_keyring::listedByGpg(gpg_keyring::capture(run + "--with-colons -k"));
    const std::vector<gpg_keyring::Listed> secret =
        gpg_keyring::listedByGpg(gpg_keyring::capture(run + "--with-colons -K"));
    // The gpg calls above start an agent for this home that would outlive the test. The kill
    // follows the last of them, as a later one could start a new agent.
    gpg_keyring::capture("GNUPGHOME=" + home + " gpgconf --kill gpg-agent");
    ASSERT_FALSE(fs::exists(home + "/pubring.kbx"));
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(secret.size(), 1u);

    const TKeyList pub = TKeyList::load(home + "/pubring.pgp", 0);
    EXPECT_EQ(keyIdsOf(pub), keyIdsOf(all));
    EXPECT_EQ(pub.source(), home + "/pubring.gpg");
    const TKeyList sec = TKeyList::load(home + "/secring.pgp", 0);
    EXPECT_EQ(keyIdsOf(sec), keyIdsOf(secret));
    EXPECT_EQ(sec.message(), "");
}

// Homes made by hand: what is listed from where, and what is said.
TEST(HandMadeHome, HandMadeHomesListTheirKeyboxOrSayWhyNot) {
    using namespace keybox_builder;
    // Key B's blob loses its first six bytes, the length, type and version, and is wrapped again
    // as type 0, a deleted record. B's data is still in the file, so a reader that ignored the
    // type would list it.
    const std::string keybox = header() + keyBlob(kKeyA) + blob(0, keyBlob(kKeyB).substr(6));
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, contents
        const char* list;                                        // pubring.pgp or secring.pgp
        Words userIds;
        std::string message;  // "HOME" stands for the home's path
        std::string source;
    };
    // The damaged case adds one stray byte after a whole keybox, so reading stops exactly at the
    // old size.
    const std::string damagedAt = std::to_string(keybox.size());
    // Two cases hold a good keybox that must not be read: the use-keyboxd line in common.conf
    // rules it out, and a pubring.pgp beside it is taken first, which gives B instead of A.
    const std::vector<Case> cases = {
        {"a keybox, one key deleted",
         {{"pubring.kbx", keybox}},
         "pubring.pgp",
         {"A <a@example.org>"},
         "",
         "HOME/pubring.kbx"},
        {"no secret keys",
         {{"pubring.kbx", keybox}},
         "secring.pgp",
         {},
         "No secret keys in HOME",
         "HOME with their secret keys"},
        {"a damaged keybox",
         {{"pubring.kbx", keybox + "\x01"}},
         "pubring.pgp",
         {"A <a@example.org>"},
         "Keys up to byte " + damagedAt + " of HOME/pubring.kbx only: the rest is not readable",
         "HOME/pubring.kbx"},
        {"GnuPG 2.4's keyboxd",
         {{"pubring.kbx", keybox}, {"common.conf", "use-keyboxd\n"}},
         "pubring.pgp",
         {},
         "No keys in HOME: it keeps its keys in GnuPG 2.4's keyboxd, which this gpg cannot read",
         ""},
        {"PGP 2 keyrings beside a keybox",
         {{"pubring.kbx", keybox}, {"pubring.pgp", kKeyB}},
         "pubring.pgp",
         {"B <b@example.org>"},
         "",
         ""},
    };
    // Replaces the first HOME alone, which is enough as no expected text holds two.
    const auto inHome = [](std::string text, const std::string& home) {
        if (const auto at = text.find("HOME"); at != std::string::npos) {
            text.replace(at, 4, home);
        }
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing_support::TempDir dir;
        for (const auto& [name, contents] : c.files) {
            std::ofstream(dir / name, std::ios::binary) << contents;
        }
        const TKeyList list = TKeyList::load(dir / c.list, 0);
        Words ids;
        for (const openpgp::KeyEntry& k : list.keys()) {
            ids.push_back(k.userIds.at(0));
        }
        EXPECT_EQ(ids, c.userIds);
        EXPECT_EQ(list.message(), inHome(c.message, dir.path()));
        EXPECT_EQ(list.source(), inHome(c.source, dir.path()));
    }
}

TEST(HandMadeHome, SecretKeygripsAreTheAgentsKeyFileNames) {
    ::testing_support::TempDir dir;
    fs::create_directory(dir / "private-keys-v1.d");
    const std::string grip = "0123456789abcdef0123456789ABCDEF01234567";
    // Of these names just the first counts, 40 hex digits and ".key"; the others have a wrong
    // ending or too few digits. Its grip comes back in upper case.
    for (const std::string& name : {grip + ".key", std::string(40, 'A') + ".tmp",
                                    std::string(39, 'B') + ".key", std::string("C.key")}) {
        std::ofstream(dir / ("private-keys-v1.d/" + name)) << "x";
    }
    // A directory with a fitting name is counted as well: the name decides, not the kind of file.
    fs::create_directory(dir / ("private-keys-v1.d/" + std::string(40, 'D') + ".key"));
    const std::unordered_set<std::string> grips = secretKeygrips(dir.path());
    EXPECT_EQ(grips, (std::unordered_set<std::string>{"0123456789ABCDEF0123456789ABCDEF01234567",
                                                      std::string(40, 'D')}));
    EXPECT_TRUE(secretKeygrips(dir / "missing").empty());
}

}  // namespace
}  // namespace tambrilo

namespace tambrilo {
namespace {

// A key whose grip is not computed here (an algorithm not known) leaves the
// choice to gpg's listing, asked once; a grip that matches needs no gpg.
TEST(SecretKeyFilters, GpgIsAskedOnlyForKeysWithoutAGripAndOnlyOnce) {
    using namespace keybox_builder;
    // Version 4, a creation time of 9, then algorithm 99, for which no keygrip can be computed.
    // The other unknown key differs in time and number, so its fingerprint differs too.
    const std::string unknownBody = bytes({4, 0, 0, 0, 9, 99}) + mpi(16, 5);
    const std::string unknown = oldPacket(kPublicKey, unknownBody);
    const std::string otherUnknown = oldPacket(kPublicKey, bytes({4, 0, 0, 0, 8, 99}) + mpi(16, 6));
    const std::string fingerprint =
        util::upperHex(openpgp::readKeyPacket(unknownBody, false)->fingerprint);
    // Cuts the packet body out of kKeyA: one tag byte and two length bytes come first, and the low
    // length byte alone is used, so the body must stay under 256 bytes. The cast keeps a length
    // above 127 from turning negative.
    const std::string packetA = kKeyA.substr(3, static_cast<unsigned char>(kKeyA[2]));
    const std::string gripA = openpgp::keygripHex(*openpgp::keygrip(packetA));
    int asked = 0;
    const auto lister = [&]() -> std::optional<std::unordered_set<std::string>> {
        ++asked;
        return std::unordered_set<std::string>{fingerprint};
    };
    // A's grip is in the set and B's is computed but not in it, so both are settled without the
    // lister. The two unknown keys then share one answer, which names the first of them.
    SecretKeyFilter filter({gripA}, lister);
    EXPECT_TRUE(filter(kKeyA));
    EXPECT_FALSE(filter(kKeyB));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(filter(unknown));
    EXPECT_FALSE(filter(otherUnknown));
    EXPECT_EQ(asked, 1);
    SecretKeyFilter unanswered({}, [] { return std::nullopt; });
    EXPECT_FALSE(unanswered(unknown));
}

TEST_F(GnupgHomeKeyList, GpgListsTheSecretKeysFingerprints) {
    std::unordered_set<std::string> expected;
    for (const gpg_keyring::Listed& k :
         gpg_keyring::listedByGpg(home->gpg("--with-colons --list-secret-keys"))) {
        expected.insert(k.fingerprint);
    }
    ASSERT_EQ(expected.size(), 6u);
    // The result is an optional: no answer at all compares unequal to the set and fails here as
    // well.
    EXPECT_EQ(gpgSecretKeyFingerprints(home->dir().path()), expected);
}

// No gpg to run, or one that does not end: no answer, and nothing left running.
TEST(GpgSecretKeys, NoGpgOrOneThatHangsGivesNoAnswer) {
    ::testing_support::TempDir dir;
    // Copied into a string, because the pointer from getenv may not survive the setenv below.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", dir.path().c_str(), 1);
    EXPECT_FALSE(gpgSecretKeyFingerprints(dir.path()).has_value());
    // The script notes its own process id, and exec keeps that id for the sleep, so the file names
    // the very process that has to be gone. The path to sleep is absolute because PATH holds just
    // this directory.
    std::ofstream(dir / "gpg") << "#!/bin/sh\necho $$ > " + dir / "pid" + "\nexec /bin/sleep 60\n";
    fs::permissions(dir / "gpg", fs::perms::owner_all);
    EXPECT_FALSE(gpgSecretKeyFingerprints(dir.path()).has_value());
    ::setenv("PATH", path.c_str(), 1);
    const pid_t pid = std::stoi(gpg_keyring::readFile(dir / "pid"));
    // Signal 0 is not delivered; it asks whether the process exists. A child that was ended but
    // not waited for would still answer 0, so it must have been reaped too.
    EXPECT_EQ(::kill(pid, 0), -1);
}

}  // namespace
}  // namespace tambrilo

namespace tambrilo {
namespace {

class HomeKeyListDialogTest : public testing_support::DialogTest {};

// F3 in the encryption dialog on a key directory that is a GnuPG home: the
// keybox's keys, the deleted one not among them, and the keybox in the title.
TEST_F(HomeKeyListDialogTest, RecipientsComeFromTheKeyboxOfTheKeyDirectory) {
    using namespace keybox_builder;
    const std::string kKeyC = v4Key(3000, "C <c@example.org>");
    // The deleted C lies between A and B, so the reader has to step over it to reach B.
    const std::string keybox =
        header() + keyBlob(kKeyA) + blob(0, keyBlob(kKeyC).substr(6)) + keyBlob(kKeyB);
    std::ofstream(runner.keyringDir() + "/pubring.kbx", std::ios::binary) << keybox;
    ASSERT_FALSE(fs::exists(publicRing()));
    Words ids;
    for (const openpgp::KeyEntry& k : openpgp::readKeybox(keybox).keys) {
        ids.push_back(keyIdWord(k.keyId));
    }
    ASSERT_EQ(ids.size(), 2u);
    std::string screen;
    backend.pushKeys({ui::kb::kF3});
    // Runs when the scripted keys are used up, which is while the list is open. The flag lives in
    // the lambda's own copy, hence mutable, and makes it act once.
    backend.onExhausted = [&, done = false](ui::MemoryBackend& b) mutable {
        if (done) {
            return;
        }
        done = true;
        app.redraw();
        for (const std::string& row : ui::renderText(app.screen())) {
            screen += row + "\n";
        }
        // Ins marks a key and moves on to the next, so two of them mark A and B; Enter puts both
        // key ids in and Alt-O accepts the dialog.
        for (ui::KeyCode k : {ui::kb::kIns, ui::kb::kIns, ui::kb::kEnter, ui::kb::kAltO}) {
            b.pushKey(k);
        }
    };
    EncryptOptions(app, runner.root() + "/letter.txt");
    EXPECT_NE(screen.find("Keys of " + runner.keyringDir() + "/pubring.kbx"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("A <a@example.org>"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("C <c@example.org>"), std::string::npos) << screen;
    EXPECT_EQ(EncryptData.Recipients, ids[0] + " " + ids[1]);
}

}  // namespace
}  // namespace tambrilo
