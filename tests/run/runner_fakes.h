/*
 * Lets a test check the order of a runner's calls across screen and console, since both fakes
 * append to the same steps. RunnerFixture owns that list, installs the fakes through global
 * setters and points Settings at a temporary tree. Its destructor takes the fakes out again and
 * deletes the tree.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/headless_shell.h"
#include "os/plain_console.h"
#include "os/spawn.h"
#include "run/screen_handover.h"
#include "settings/settings.h"

// Fakes for the runner's screen handover and plain console, writing every
// step into one list, and a fixture with a PGP directory and a keyring
// directory of its own.

namespace tambrilo::testing_support {

using Steps = std::vector<std::string>;

using ::testing_support::currentDir;

// Keeps only a reference, so the list must outlive the fake.
class FakeHandover : public ScreenHandover {
  public:
    explicit FakeHandover(Steps& steps) : steps_(steps) {}
    void leave() override { steps_.push_back("leave"); }
    void comeBack() override { steps_.push_back("comeBack"); }
    void redraw() override { steps_.push_back("redraw"); }

  private:
    Steps& steps_;
};

class FakeConsole : public os::PlainConsole {
  public:
    explicit FakeConsole(Steps& steps) : steps_(steps) {}
    void clear() override { steps_.push_back("clear"); }
    // The prefix sets text apart from bare steps: writeLine("key") records "line key", while
    // waitKey records "key".
    void writeLine(std::string_view text) override {
        steps_.push_back("line " + std::string(text));
    }
    void waitKey() override { steps_.push_back("key"); }
    void flushKeyboard() override { steps_.push_back("flush"); }

  private:
    Steps& steps_;
};

// A fresh directory tree: <root>/pgp holds PGP, <root>/keys the keyrings;
// fresh settings name them (and are fresh again afterwards).
class RunnerFixture {
  public:
    // Members are built in declaration order, so steps exists before the fakes bind to it, and
    // settings_ before this body fills in Settings.
    RunnerFixture() : root_(makeRoot()), before_(currentDir()), handover_(steps), console_(steps) {
        std::filesystem::create_directory(pgpDir());
        std::filesystem::create_directory(keyringDir());
        Settings.DirectoryData = {pgpDir(), keyringDir(), "pgp"};
        Settings.SwapData.SwapMode = SwapAll;
        setScreenHandover(&handover_);
        setRunnerConsole(&console_);
    }
    ~RunnerFixture() {
        // The handover and console pointers lead into this object, so they are reset before its
        // members are destroyed.
        setScreenHandover(nullptr);
        setRunnerConsole(nullptr);
        os::setChildStarter(nullptr);
        // A test may have moved into the tree, so the process leaves it before it is deleted.
        if (chdir(before_.c_str()) != 0) {
            before_.clear();
        }
        std::filesystem::remove_all(root_);
    }
    // A copy's fakes would go on writing into the first object's steps.
    RunnerFixture(const RunnerFixture&) = delete;
    RunnerFixture& operator=(const RunnerFixture&) = delete;

    std::string root() const { return root_; }
    std::string pgpDir() const { return root_ + "/pgp"; }
    std::string keyringDir() const { return root_ + "/keys"; }
    const std::string& before() const { return before_; }

    Steps steps;

  private:
    static std::string makeRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "runner-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern now names the new directory.
        return mkdtemp(pattern.data()) != nullptr ? pattern : "";
    }

    std::string root_;
    std::string before_;
    FakeHandover handover_;
    FakeConsole console_;
    ::testing_support::SettingsRecords settings_;
};

}  // namespace tambrilo::testing_support
