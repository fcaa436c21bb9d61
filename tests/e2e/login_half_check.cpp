// Around the whole test program: in the login half (TAMBRILO_TEST_LOGIN set)
// it runs as a user of its own with /run/user/UID made for it, as on a
// login, and at the end no gpg-agent of that user is alive and no socket
// directory of a home that is gone stays below /run/user/UID/gnupg/.

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "harness/login_user.h"

namespace {

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> found;
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
        if (e->d_name[0] != '.') {
            found.emplace_back(e->d_name);
        }
    }
    if (d != nullptr) {
        ::closedir(d);
    }
    return found;
}

class LoginHalf : public ::testing::Environment {
  public:
    void SetUp() override { harness::enterLoginUser(); }
    void TearDown() override {
        const harness::LoginUser* user = harness::loginUser();
        if (user == nullptr) {
            return;
        }
        for (const auto& agent : harness::agentsOfUser(user->uid)) {
            ADD_FAILURE() << "gpg-agent left running: " << agent;
        }
        std::string homes = user->runtimeDir + "/tambrilo-pgp";
        std::vector<std::string> noted;
        for (const auto& home : entries(homes)) {
            std::string line;
            std::getline(std::ifstream(homes + "/" + home + "/tambrilo-sockets"), line);
            noted.push_back(line);
        }
        std::string sockets = user->runtimeDir + "/gnupg";
        for (const auto& dir : entries(sockets)) {
            if (std::find(noted.begin(), noted.end(), sockets + "/" + dir) == noted.end()) {
                ADD_FAILURE() << "socket directory of no home left: " << sockets << "/" << dir;
            }
        }
    }
};

const auto* const kLoginHalf = ::testing::AddGlobalTestEnvironment(new LoginHalf);

}  // namespace
