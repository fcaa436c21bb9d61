// A long seeded stream of random keys and mouse actions into the whole
// headless application, with child programs faked: it must never crash,
// hang or leak (the sanitizers watch the last), and every way to the
// terminal and back must give it back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "ui/keys.h"

namespace {

using apptest::AppTest;
using namespace tambrilo;
namespace kb = ui::kb;

constexpr int kEventsPerSeed = 6000;
constexpr int kEscapesAtTheEnd = 60;
constexpr unsigned kWatchdogSeconds = 600;

// Keys that reach menus, commands and dialogs, and keys that move inside them.
const std::vector<ui::KeyCode> kCommandKeys = {
    kb::kAltA, kb::kAltS, kb::kAltC, kb::kAltM, kb::kCtrlF10, kb::kAltX, kb::kIns,  kb::kDel,
    kb::kTab,  kb::kF2,   kb::kAltP, kb::kAltT, kb::kAltV,    kb::kAltI, kb::kAltG, kb::kF10,
    kb::kAltF, kb::kAltK, kb::kAltO, kb::kAltE, kb::kAltD,    kb::kAltR, kb::kAltW, kb::kAltN,
};
const std::vector<ui::KeyCode> kMovingKeys = {
    kb::kUp,  kb::kDown,     kb::kLeft,      kb::kRight,    kb::kEnter,
    kb::kEsc, kb::kTab,      kb::kShiftTab,  kb::kSpace,    kb::kHome,
    kb::kEnd, kb::kPgUp,     kb::kPgDn,      kb::kBack,     kb::kDel,
    kb::kIns, kb::kCtrlLeft, kb::kCtrlRight, kb::kCtrlPgUp, kb::kCtrlPgDn,
};

// Notes the title of the dialog on top whenever the application asks for an event.
class WatchingBackend : public ui::MemoryBackend {
  public:
    bool waitEvent(ui::Event& event, int timeoutMs) override {
        if (app != nullptr) {
            if (const ui::Dialog* d = apptest::topDialog(*app)) {
                titles.insert(d->title());
            }
        }
        return MemoryBackend::waitEvent(event, timeoutMs);
    }
    const ui::Application* app = nullptr;
    std::set<std::string> titles;
};

class Monkey : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        configureDirectories();
        ::setenv("SHELL", "/bin/sh", 1);
        for (const char* name : {"letter.txt", "notes", "key file.asc", "keys/pubring.pgp"}) {
            std::ofstream(dir / name) << "text";
        }
        std::filesystem::create_directory(dir / "docs");
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        ::alarm(kWatchdogSeconds);  // a loop that never reads an event again ends the test
    }
    void TearDown() override {
        ::alarm(0);
        AppTest::TearDown();
    }

    static ui::Event randomEvent(std::mt19937& rng) {
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const ui::Point where{pick(80), pick(25)};
        switch (pick(20)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
                return ui::Event::key(kCommandKeys[static_cast<std::size_t>(
                    pick(static_cast<int>(kCommandKeys.size())))]);
            case 6:
            case 7:
            case 8:
            case 9:
            case 10:
            case 11:
                return ui::Event::key(kMovingKeys[static_cast<std::size_t>(
                    pick(static_cast<int>(kMovingKeys.size())))]);
            case 12:
            case 13:
                return ui::Event::key(ui::charCode(static_cast<char>(' ' + pick(95))));
            case 14:
                return ui::Event::text(U'ä');
            case 15:
            case 16:
                return ui::Event::mouseEvent(ui::EventType::MouseDown, where, 1 + pick(3),
                                             pick(4) == 0);
            case 17:
                return ui::Event::mouseEvent(ui::EventType::MouseUp, where, 1);
            case 18:
                return ui::Event::mouseEvent(ui::EventType::MouseMove, where, 1);
            default: {
                ui::Event e = ui::Event::mouseEvent(ui::EventType::MouseWheel, where, 0);
                e.wheel = pick(2) == 0 ? -1 : 1;
                return e;
            }
        }
    }

    // Runs one seeded stream; returns the dialog titles that were on top.
    std::set<std::string> runStream(unsigned seed) {
        std::mt19937 rng(seed);
        WatchingBackend backend;
        TShellApp app(backend, 3);
        backend.app = &app;
        for (int i = 0; i < kEventsPerSeed; ++i) {
            backend.push(randomEvent(rng));
        }
        int escapes = 0;
        backend.onExhausted = [&](ui::MemoryBackend& b) {
            if (escapes++ < kEscapesAtTheEnd) {
                b.pushKey(kb::kEsc);
            }
        };
        // Alt-X and File/Exit end the loop; the stream goes on in a new one.
        while (!backend.scriptEmpty()) {
            app.run();
        }
        EXPECT_EQ(backend.suspends, backend.resumes) << "seed " << seed;
        EXPECT_EQ(apptest::topDialog(app), nullptr) << "seed " << seed;
        return backend.titles;
    }
};

TEST_F(Monkey, RandomStreamsNeverCrashHangOrLeak) {
    std::set<std::string> titles;
    for (const unsigned seed : {1u, 2u, 3u, 20240601u}) {
        // Half of the streams have no message editor: its error box opens instead.
        Settings.ExternalProgramData =
            seed % 2 == 0 ? TExternalProgramData{"view", "edit", "mail"} : TExternalProgramData{};
        const auto seen = runStream(seed);
        titles.insert(seen.begin(), seen.end());
    }
    for (const char* title : {"About Tambrilo", "Error"}) {
        EXPECT_EQ(titles.count(title), 1u) << title;
    }
    EXPECT_FALSE(starts.empty());  // GenerateKeyPair and the DOS shell ran (faked)
    RecordProperty("dialogs", static_cast<int>(titles.size()));
}

}  // namespace
