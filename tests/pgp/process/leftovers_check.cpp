// Around the whole test program: pgp keeps its GnuPG homes in a runtime
// directory (or TMPDIR) of this program's own; at the end nothing else is left
// there, no gpg-agent of one of them runs, no copy of a secret key is on disk,
// no socket directory of a home that is gone stays below the runtime
// directory's gnupg/, and the shared key directories are removed.
//
// At the start, what an earlier run killed before its end left is swept
// away (leftover_sweep.h).
//
// In the login half (TAMBRILO_TEST_LOGIN set) the program runs as a user of
// its own with /run/user/UID made for it, as on a login; else the runtime
// directory is one on disk, which pgp counts as none.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "harness/files_on_disk.h"
#include "harness/login_user.h"
#include "pgp/process/key_dir_fixture.h"
#include "pgp/process/leftover_sweep.h"

namespace pgptest {
namespace {

// The socket directories that the kept homes under `root` keep a note of.
std::vector<std::string> notedSocketDirs(const std::string& root) {
    std::vector<std::string> noted;
    for (const auto& home : harness::namesIn(root)) {
        std::string line;
        std::getline(std::ifstream(root + "/" + home + "/tambrilo-sockets"), line);
        noted.push_back(line);
    }
    return noted;
}

// The homes kept between commands (tambrilo-pgp*) may stay, without an agent
// and without a per-command home beside them; everything else is a leftover.
class Leftovers : public ::testing::Environment {
  public:
    void SetUp() override {
        if (harness::enterLoginUser()) {
            return;  // the tests say why they are skipped
        }
        // A run killed before its end (a timeout, Ctrl-C) left its
        // directories and their agents; they go before this run counts its own.
        sweepDeadRunsLeftovers();
        tmp_ = makeTempDir("pgptmp-");
        ::chmod(tmp_.c_str(), 01777);  // the unprivileged user's runs make homes there too
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        if (const auto* user = harness::loginUser()) {
            runtime_ = user->runtimeDir;
        } else {
            // On disk, so that it counts as none; where /tmp and /var/tmp
            // are in memory it is a runtime directory like a login's.
            runtime_ = makeDiskTempDir("pgprun-");
            if (runtime_.empty()) {
                runtime_ = makeTempDir("pgprun-");
            }
            ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        }
    }
    void TearDown() override {
        if (tmp_.empty()) {
            return;
        }
        if (KeyDirTest::sharedRoot != nullptr) {
            removeTree(*KeyDirTest::sharedRoot);
        }
        for (const auto& agent : liveAgents()) {
            ADD_FAILURE() << "gpg-agent left running: " << agent;
        }
        for (const auto& dir : {tmp_, runtime_}) {
            for (const auto& entry : harness::namesIn(dir)) {
                if (entry.rfind("tambrilo-pgp", 0) != 0 && entry != "gnupg") {
                    ADD_FAILURE() << "left behind: " << dir << "/" << entry;
                }
            }
        }
        for (const auto& copy : secretCopiesUnder(tmp_)) {
            ADD_FAILURE() << "copy of a secret key on disk: " << copy;
        }
        std::string sockets = runtime_ + "/gnupg";
        auto noted = notedSocketDirs(runtime_ + "/tambrilo-pgp");
        auto onDisk = notedSocketDirs(tmp_ + "/tambrilo-pgp-" + std::to_string(::geteuid()));
        noted.insert(noted.end(), onDisk.begin(), onDisk.end());
        for (const auto& dir : harness::namesIn(sockets)) {
            if (std::find(noted.begin(), noted.end(), sockets + "/" + dir) == noted.end()) {
                ADD_FAILURE() << "socket directory of no home left: " << sockets << "/" << dir;
            }
        }
        removeTree(tmp_);
        if (harness::loginUser() == nullptr) {
            removeTree(runtime_);
        }
    }

  private:
    std::string tmp_, runtime_;
};

const auto* const kLeftovers = ::testing::AddGlobalTestEnvironment(new Leftovers);

}  // namespace
}  // namespace pgptest
