#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "keys_shell_session.h"

// The shell on the project's own pgp, which does its work through gpg. The
// keyring directory starts empty; gpg checks the results in a home of its
// own, with the keyring files and trust database of the key directory.
namespace e2e {

class KeysRealSession : public KeysShellSession {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(dir_.program("pgp"))) {
            GTEST_SKIP() << "the project's pgp is not built";
        }
        if (std::system("gpg --version > /dev/null 2>&1") != 0) {
            GTEST_SKIP() << "gpg is not installed";
        }
        std::filesystem::remove(dir_.file("keys/pubring.pgp"));
        std::filesystem::remove(dir_.file("keys/secring.pgp"));
        std::filesystem::create_directory(dir_.file("gnupg"));
        std::filesystem::permissions(dir_.file("gnupg"), std::filesystem::perms::owner_all);
        Configure(dir_.path().string(), KeyDir(), "pgp");
    }
    void TearDown() override {
        // The agent of the checking home would outlive the directory.
        std::system(("GNUPGHOME=" + Path("gnupg") + " gpgconf --kill all 2>/dev/null").c_str());
    }

    // Starts the shell; without keyring files the set-up check warns first.
    void StartWithoutKeys() {
        Launch();
        ASSERT_TRUE(term_->waitForText("Unable to find key files"));
        term_->press(harness::Key::Enter);
        ASSERT_TRUE(WaitForShell());
    }

    // Alt-G with PGP's questions answered: the default key type, `userId`
    // and `passPhrase` twice.
    void GenerateKey(std::string_view userId, std::string_view passPhrase) {
        term_->alt('g');
        ASSERT_TRUE(term_->waitForText("Choose 1, 2 or 3"));
        term_->press(harness::Key::Enter);
        ASSERT_TRUE(term_->waitForText("User id:"));
        term_->type(std::string(userId) + "\r");
        ASSERT_TRUE(term_->waitForText("Enter pass phrase:"));
        term_->type(std::string(passPhrase) + "\r");
        ASSERT_TRUE(term_->waitForText("Enter the same pass phrase again:"));
        term_->type(std::string(passPhrase) + "\r");
        ASSERT_TRUE(term_->waitForText("Key generated", 60000));
        FinishRun();
    }

    // Runs gpg in the checking home; returns its standard output, and its
    // exit status in `status`.
    std::string Gpg(const std::string& arguments, int* status = nullptr) const {
        const std::string command = "cd " + KeyDir() + " && GNUPGHOME=" + Path("gnupg") +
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
    std::string QueryKeyring(std::string_view ring, const std::string& command) const {
        return Gpg("--no-default-keyring --keyring " + KeyDir() + "/" + std::string(ring) +
                   " --trustdb-name " + KeyDir() + "/trustdb.gpg --with-colons " + command);
    }
    std::string ListKeys(std::string_view ring) const { return QueryKeyring(ring, "--list-keys"); }
    // The secret keys of the key directory, imported into the checking home.
    void ImportSecretKeys(std::string_view passPhrase) const {
        int status = -1;
        Gpg("--pinentry-mode loopback --passphrase '" + std::string(passPhrase) + "' --import " +
                KeyDir() + "/secring.pgp",
            &status);
        EXPECT_EQ(status, 0) << "gpg could not import the secret keyring";
    }
    std::string Decrypt(const std::string& file, std::string_view passPhrase,
                        int* status = nullptr) const {
        return Gpg("--pinentry-mode loopback --passphrase '" + std::string(passPhrase) +
                       "' --decrypt " + file,
                   status);
    }
};

}  // namespace e2e
