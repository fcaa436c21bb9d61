// Around the whole test program: pgp keeps its GnuPG homes in a runtime
// directory (or TMPDIR) of this program's own; at the end nothing else is left
// there, no gpg-agent of one of them runs, and the shared key directories are
// removed.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> found;
    DIR* d = ::opendir(dir.c_str());
    while (d != nullptr) {
        dirent* e = ::readdir(d);
        if (e == nullptr) {
            break;
        }
        std::string name = e->d_name;
        if (name != "." && name != "..") {
            found.push_back(name);
        }
    }
    if (d != nullptr) {
        ::closedir(d);
    }
    return found;
}

// The homes kept between commands (tambrilo-pgp*) may stay, without an agent
// and without a per-command home beside them; everything else is a leftover.
class Leftovers : public ::testing::Environment {
  public:
    void SetUp() override {
        tmp_ = makeTempDir("pgptmp-");
        ::chmod(tmp_.c_str(), 01777);  // the unprivileged user's runs make homes there too
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        runtime_ = makeTempDir("pgprun-");
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (KeyDirTest::sharedRoot != nullptr) {
            removeTree(*KeyDirTest::sharedRoot);
        }
        for (const auto& dir : {tmp_, runtime_}) {
            for (const auto& entry : entries(dir)) {
                if (entry.rfind("tambrilo-pgp", 0) != 0) {
                    ADD_FAILURE() << "left behind: " << dir << "/" << entry;
                }
            }
            for (const auto& agent : agentsUnder(dir)) {
                ADD_FAILURE() << "gpg-agent left running: " << agent;
            }
            removeTree(dir);
        }
    }

  private:
    std::string tmp_, runtime_;
};

const auto* const kLeftovers = ::testing::AddGlobalTestEnvironment(new Leftovers);

}  // namespace
}  // namespace pgptest
