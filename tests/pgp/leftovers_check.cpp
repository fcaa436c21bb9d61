// At the end of the test program: the shared key directories are removed,
// and no GnuPG home of our pgp (/tmp/pgp-*) nor gpg-agent started since the
// program began is left behind.

#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

std::set<std::string> Homes() {
    std::set<std::string> found;
    DIR* d = ::opendir("/tmp");
    while (d != nullptr) {
        dirent* e = ::readdir(d);
        if (e == nullptr)
            break;
        std::string name = e->d_name;
        if (name.rfind("pgp-", 0) == 0)
            found.insert("/tmp/" + name);
    }
    if (d != nullptr)
        ::closedir(d);
    return found;
}

// The pids of running (not defunct) gpg-agents.
std::set<std::string> Agents() {
    std::set<std::string> found;
    DIR* d = ::opendir("/proc");
    while (d != nullptr) {
        dirent* e = ::readdir(d);
        if (e == nullptr)
            break;
        std::string pid = e->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t close = line.rfind(')');
        if (line.find("(gpg-agent)") != std::string::npos && close != std::string::npos &&
            line.substr(close + 2, 1) != "Z") {
            found.insert(pid);
        }
    }
    if (d != nullptr)
        ::closedir(d);
    return found;
}

class Leftovers : public ::testing::Environment {
  public:
    void SetUp() override {
        homes_ = Homes();
        agents_ = Agents();
    }
    void TearDown() override {
        if (KeyDirTest::root_ != nullptr)
            RemoveTree(*KeyDirTest::root_);
        for (const auto& home : Homes())
            EXPECT_TRUE(homes_.count(home) > 0) << "left behind: " << home;
        for (const auto& pid : Agents())
            EXPECT_TRUE(agents_.count(pid) > 0) << "gpg-agent left running: pid " << pid;
    }

  private:
    std::set<std::string> homes_, agents_;
};

const auto* const kLeftovers = ::testing::AddGlobalTestEnvironment(new Leftovers);

}  // namespace
}  // namespace pgptest
