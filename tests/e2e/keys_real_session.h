#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "harness/checking_home.h"
#include "harness/login_user.h"
#include "keys_shell_session.h"

// The shell on the project's own pgp, which does its work through gpg. The
// keyring directory starts empty; gpg checks the results in a home of its
// own, with the keyring files and trust database of the key directory.
namespace e2e {

class KeysRealSession : public KeysShellSession {
  protected:
    void SetUp() override {
        if (auto reason = harness::loginSkipReason()) {
            GTEST_SKIP() << *reason;
        }
        if (!std::filesystem::exists(dir.program("pgp"))) {
            GTEST_SKIP() << "the project's pgp is not built";
        }
        if (std::system("gpg --version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "gpg is not installed";
        }
        std::filesystem::remove(dir.file("keys/pubring.pgp"));
        std::filesystem::remove(dir.file("keys/secring.pgp"));
        std::filesystem::create_directory(dir.file("gnupg"));
        std::filesystem::permissions(dir.file("gnupg"), std::filesystem::perms::owner_all);
        dir.write("gnupg/gpg-agent.conf", harness::kCheckingHomeAgentConf);
        // pgp's homes on disk go into the test's own directory.
        std::filesystem::create_directory(dir.file("tmp"));
        env.push_back("TMPDIR=" + path("tmp"));
        configure(dir.path().string(), keyDir(), "pgp");
    }
    void TearDown() override {
        // The agent of the checking home would outlive the directory, and so
        // would the directory GnuPG made for its sockets in /run/user/UID.
        std::system(("GNUPGHOME=" + path("gnupg") + " gpgconf --kill all 2>/dev/null; GNUPGHOME=" +
                     path("gnupg") + " gpgconf --remove-socketdir 2>/dev/null")
                        .c_str());
    }

    // Starts the shell; without keyring files the set-up check warns first.
    void startWithoutKeys() {
        launch();
        ASSERT_TRUE(term->waitForText("Unable to find key files"));
        term->press(harness::Key::Enter);
        ASSERT_TRUE(waitForShell());
    }

    // Alt-G with PGP's questions answered: the default key type, `userId`
    // and `passPhrase` twice.
    void generateKey(std::string_view userId, std::string_view passPhrase) {
        term->alt('g');
        ASSERT_TRUE(term->waitForText("Choose 1, 2 or 3"));
        term->press(harness::Key::Enter);
        ASSERT_TRUE(term->waitForText("User id:"));
        term->type(std::string(userId) + "\r");
        ASSERT_TRUE(term->waitForText("Enter pass phrase:"));
        term->type(std::string(passPhrase) + "\r");
        ASSERT_TRUE(term->waitForText("Enter the same pass phrase again:"));
        term->type(std::string(passPhrase) + "\r");
        ASSERT_TRUE(term->waitForText("Key generated", 60000));
        finishRun();
    }

    // Runs gpg in the checking home; returns its standard output, and its
    // exit status in `status`.
    std::string gpg(const std::string& arguments, int* status = nullptr) const {
        const std::string command = "cd " + keyDir() + " && GNUPGHOME=" + path("gnupg") +
                                    " gpg --batch --no-tty --quiet " + arguments + " 2>/dev/null";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return out;
        }
        std::array<char, 4096> buffer{};
        for (std::size_t got; (got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
            out.append(buffer.data(), got);
        }
        const int code = pclose(pipe);
        if (status != nullptr) {
            *status = code;
        }
        return out;
    }
    // gpg's colon listing (`command`, say "--list-keys bob") of a keyring
    // file of the key directory, with the key directory's trust database.
    std::string queryKeyring(std::string_view ring, const std::string& command) const {
        return gpg("--no-default-keyring --keyring " + keyDir() + "/" + std::string(ring) +
                   " --trustdb-name " + keyDir() + "/trustdb.gpg --with-colons " + command);
    }
    std::string listKeys(std::string_view ring) const { return queryKeyring(ring, "--list-keys"); }
    // The secret keys of the key directory, imported into the checking home.
    void importSecretKeys(std::string_view passPhrase) const {
        int status = -1;
        gpg("--pinentry-mode loopback --passphrase '" + std::string(passPhrase) + "' --import " +
                keyDir() + "/secring.pgp",
            &status);
        EXPECT_EQ(status, 0) << "gpg could not import the secret keyring";
    }
    std::string decrypt(const std::string& file, std::string_view passPhrase,
                        int* status = nullptr) const {
        return gpg("--pinentry-mode loopback --passphrase '" + std::string(passPhrase) +
                       "' --decrypt " + file,
                   status);
    }
};

}  // namespace e2e
