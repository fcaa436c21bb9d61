// The set-up check at start: the two warning boxes and when each appears.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/check_setup.h"
#include "app_fixture.h"
#include "os/environment.h"
#include "util/unprivileged.h"

namespace {

using apptest::AppTest;
using namespace tambrilo;

// Written as describe() joins a box: title, colon, then each static text in brackets. The
// comparison is exact, down to the blank before the closing bracket.
const std::string kNotSetUp =
    "Warning: [Sorry, but you did not set up Tambrilo properly. Take a look at your config and "
    "read the documentation. ]";
const std::string kNoKeyFiles =
    "Warning: [Unable to find key files, please generate them by pressing Alt-G or setup your "
    "directory configuration.]";

// PgpPathWithoutPgp differs from PgpPath only in that the directory named by PGPPATH holds no pgp
// file.
enum class Where { Configured, PgpPath, PgpPathWithoutPgp, Home };

// The two flags say which ring files are made in the directory that arrange returns. The boxes are
// listed in the order they must appear; an empty list means that the check stays silent.
struct SetupCase {
    const char* what;
    Where where;
    bool publicRing;
    bool secretRing;
    std::vector<std::string> boxes;
};

class CheckSetup : public AppTest {
  protected:
    // Settings and environment for `where`; returns the keyring directory.
    std::string arrange(Where where) {
        switch (where) {
            case Where::Configured:
                configureDirectories();
                return dir / "keys";
            case Where::PgpPath:
            case Where::PgpPathWithoutPgp:
                std::filesystem::create_directory(dir / "env");
                // Both PGPPATH cases share this directory, so a pgp left by an earlier case has to
                // go before the variant without it runs.
                std::filesystem::remove(dir / "env/pgp");
                if (where == Where::PgpPath) {
                    // owner_all adds the execute bit, which touch does not set by default.
                    touch(dir / "env/pgp", std::filesystem::perms::owner_all);
                }
                ::setenv("PGPPATH", (dir / "env").c_str(), 1);
                return dir / "env";
            case Where::Home:
                // Nothing is configured here: the case relies on the caller having reset Settings
                // and unset PGPPATH.
                break;
        }
        // HOME is the test's directory: the keyrings' default is its .pgp.
        std::filesystem::create_directory(dir / ".pgp");
        return dir / ".pgp";
    }
    static void touch(const std::string& path,
                      std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write) {
        // The stream is a temporary that closes at the end of this statement, so the content is
        // written before the permissions change.
        std::ofstream(path) << "ring";
        std::filesystem::permissions(path, perms);
    }

    // The boxes that CheckSetup shows, each closed with its Ok button.
    static std::vector<std::string> boxesShown() {
        ui::MemoryBackend backend;
        TShellApp app(backend, 3);
        std::vector<std::string> boxes;
        // Runs when the scripted input is used up, that is, while a box waits for a key. The box
        // is recorded before Enter closes it, and a second box finds the script empty again and is
        // recorded in turn.
        backend.onExhausted = [&](ui::MemoryBackend& b) {
            if (const ui::Dialog* box = apptest::topDialog(app)) {
                boxes.push_back(apptest::describe(*box));
                b.pushKey(ui::kb::kEnter);
            }
        };
        // The qualification is needed: inside this class, plain CheckSetup names the fixture.
        tambrilo::CheckSetup(app);
        return boxes;
    }
};

TEST_F(CheckSetup, WarnsAboutSetUpAndKeyFiles) {
    const SetupCase cases[] = {
        {"set up, both keyrings", Where::Configured, true, true, {}},
        {"set up, no keyrings", Where::Configured, false, false, {kNoKeyFiles}},
        {"set up, secret keyring missing", Where::Configured, true, false, {kNoKeyFiles}},
        {"set up, public keyring missing", Where::Configured, false, true, {kNoKeyFiles}},
        {"PGPPATH holding pgp, both keyrings", Where::PgpPath, true, true, {}},
        {"PGPPATH without pgp, both keyrings", Where::PgpPathWithoutPgp, true, true, {kNotSetUp}},
        {"no PGP dir, no PGPPATH, no pgp anywhere, keyrings in ~/.pgp",
         Where::Home,
         true,
         true,
         {kNotSetUp}},
        {"no PGP dir, no PGPPATH, no pgp anywhere, no keyrings",
         Where::Home,
         false,
         false,
         {kNotSetUp, kNoKeyFiles}},
    };
    // No pgp of the system's may be found on PATH.
    const os::EnvironmentOverride path("PATH", dir / "no-such-dir");
    for (const SetupCase& c : cases) {
        // configureDirectories changes the global settings, so without this reset the PGPPATH and
        // home cases would inherit the directories of the configured ones.
        Settings = TSettings{};
        ::unsetenv("PGPPATH");
        // The cases share one temporary directory. Rings are removed from each place a case may
        // use, "" being the directory itself; removing a file that does not exist is no error.
        for (const char* sub : {"", "/keys", "/env", "/.pgp"}) {
            std::filesystem::remove(dir.path() + sub + "/pubring.pgp");
            std::filesystem::remove(dir.path() + sub + "/secring.pgp");
        }
        // arrange must come before the rings are made, since it creates the directory they go
        // into.
        const std::string keys = arrange(c.where);
        if (c.publicRing) {
            touch(keys + "/pubring.pgp");
        }
        if (c.secretRing) {
            touch(keys + "/secring.pgp");
        }
        EXPECT_EQ(boxesShown(), c.boxes) << c.what;
    }
}

// A GnuPG home is set up once it holds keys; one that holds PGP 2 keyring
// files too is a PGP 2 key directory, and the user is told so.
TEST_F(CheckSetup, GnupgHomeWithKeysIsSetUp) {
    // HOME is the test's directory.
    const std::string both =
        "Information: [~/keys holds PGP 2 keyring files and GnuPG's pubring.kbx: Tambrilo uses "
        "it as a PGP 2 key directory, and the keys in pubring.kbx are left aside.]";
    // The order of the boxes counts here too: with only the public ring beside the keybox, the
    // missing key files are reported before the note about both kinds.
    const struct {
        const char* what;
        std::vector<std::string> files;  // name=content, in the key directory
        std::vector<std::string> boxes;
    } cases[] = {
        {"keybox with keys", {"pubring.kbx=" + std::string(300, 'k')}, {}},
        {"empty keybox", {"pubring.kbx=" + std::string(32, 'h')}, {kNoKeyFiles}},
        {"GnuPG 2.0 keyring with keys", {"pubring.gpg=keys", "private-keys-v1.d/"}, {}},
        {"keybox beside PGP 2 keyrings",
         {"pubring.kbx=" + std::string(300, 'k'), "pubring.pgp=ring", "secring.pgp=ring"},
         {both}},
        {"keybox beside a public keyring only",
         {"pubring.kbx=" + std::string(300, 'k'), "pubring.pgp=ring"},
         {kNoKeyFiles, both}},
    };
    for (const auto& c : cases) {
        // Empties the key directory between cases, which configureDirectories then creates again.
        // Otherwise the PGP 2 rings of one case would change what the next one finds.
        std::filesystem::remove_all(dir / "keys");
        configureDirectories();
        for (const std::string& file : c.files) {
            // "pubring.pgp=ring" is split at the first '=' into name and content; an entry without
            // one, such as "private-keys-v1.d/", becomes a directory.
            const std::size_t equals = file.find('=');
            if (equals == std::string::npos) {
                std::filesystem::create_directory(dir / "keys" + "/" + file);
            } else {
                std::ofstream(dir / "keys" + "/" + file.substr(0, equals))
                    << file.substr(equals + 1);
            }
        }
        EXPECT_EQ(boxesShown(), c.boxes) << c.what;
    }
}

TEST_F(CheckSetup, ReadOnlyKeyringCountsAsMissing) {
    const std::string keys = arrange(Where::Configured);
    // Both rings exist and the secret one is merely made read-only below, so a check for existence
    // alone would show no box and the child process would exit with 1.
    touch(keys + "/pubring.pgp");
    touch(keys + "/secring.pgp");
    ::chmod((keys + "/secring.pgp").c_str(), 0444);
    // Root may write a read-only file, so the check runs as an ordinary user.
    EXPECT_EXIT(
        {
            for (const std::string& path :
                 {dir.path(), keys, keys + "/pubring.pgp", keys + "/secring.pgp", dir / "pgp"}) {
                // Files are handed over before privileges are dropped, as an ordinary user could
                // not give them away afterwards. Exit codes 90 and 91 tell a failed preparation
                // from a wrong list of boxes, which gives 1. All this happens in the child of
                // EXPECT_EXIT, so the test process keeps its own privileges.
                if (!testing_support::giveToUnprivileged(path))
                    ::_exit(90);
            }
            if (!testing_support::dropPrivileges())
                ::_exit(91);
            const auto boxes = boxesShown();
            ::_exit(boxes == std::vector<std::string>{kNoKeyFiles} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
