// The file-selection dialog on a directory of 100 000 files: the time from
// the key that opens it to the screen showing the list, the time per key
// that moves the highlight by one entry and by one page, and the resident
// memory while it is shown.
//
// The shell runs in-process on the in-memory backend for the key timings
// (each key handled, the screen drawn and presented), and as the real
// binary in a pseudo-terminal for the opening time and memory as a user
// sees them (ncurses output read back through a terminal emulator).

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "app/shell_app.h"
#include "files/file_select_dialog.h"
#include "harness/terminal.h"
#include "harness/test_dir.h"
#include "settings/config_format.h"
#include "settings/settings.h"
#include "ui/file_list.h"
#include "ui/memory_backend.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
namespace kb = ui::kb;

constexpr int kFileCount = 100'000;
constexpr const char* kListedFile = "file000008.txt";  // top of the second column

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The directory of 100 000 files, made once for the whole run.
const std::string& bigDirectory() {
    static const std::string path = [] {
        std::string pattern = (fs::temp_directory_path() / "file-dialog-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        char name[32];
        for (int i = 0; i < kFileCount; ++i) {
            std::snprintf(name, sizeof name, "/file%06d.txt", i);
            const int fd = ::open((pattern + name).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return pattern;
    }();
    return path;
}

// Resident memory in kB: VmRSS of /proc/<pid>/status.
long residentKbOf(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// The shell in-process, in the big directory.
struct InProcessShell {
    InProcessShell() {
        if (chdir(bigDirectory().c_str()) != 0) {
            std::abort();
        }
    }
    ui::MemoryBackend backend;
    tambrilo::TShellApp app{backend, 3};
};

void openToListInProcess(benchmark::State& state) {
    InProcessShell shell;
    for (auto _ : state) {
        Clock::time_point shown{};
        shell.backend.pushKey(kb::kAltS);
        // The frame that holds the list, as it is presented (the rest of
        // the list's order is made after it).
        shell.backend.onPresent = [&](ui::MemoryBackend& b) {
            if (shown == Clock::time_point{} &&
                ui::renderText(b.screen)[9].find(kListedFile) != std::string::npos) {
                shown = Clock::now();
            }
        };
        bool closed = false;
        shell.backend.onExhausted = [&](ui::MemoryBackend& b) {
            if (shown != Clock::time_point{} && !std::exchange(closed, true)) {
                b.pushKey(kb::kEsc);
            }
        };
        const Clock::time_point start = Clock::now();
        shell.app.run();
        shell.backend.onPresent = nullptr;
        state.SetIterationTime(seconds(shown - start));
    }
}

// One key sent to the open dialog, then the screen drawn and presented, as
// the event loop does.
void moveBench(benchmark::State& state, ui::KeyCode key) {
    InProcessShell shell;
    tambrilo::TFileSelectDialog dialog;
    dialog.setData(ui::DataRecord{std::string(tambrilo::kFileWildcard)});
    shell.app.insertWindow(&dialog);
    dialog.fileList()->focus();
    shell.app.redraw();
    const std::size_t last = dialog.fileList()->count() - 1;
    for (auto _ : state) {
        ui::Event e = ui::Event::key(dialog.fileList()->focusedItem() == last ? kb::kHome : key);
        dialog.handleEvent(e);
        shell.app.redraw();
    }
    state.counters["resident_MB"] =
        static_cast<double>(residentKbOf(std::to_string(getpid()))) / 1024.0;
    shell.app.removeWindow(&dialog);
}

void moveOneEntry(benchmark::State& state) {
    moveBench(state, kb::kDown);
}
void moveOnePage(benchmark::State& state) {
    moveBench(state, kb::kPgDn);
}

// The real binary in a pseudo-terminal, its current directory the big one.
void openToListRealBinary(benchmark::State& state) {
    harness::TestDir dir;
    // A set-up shell: the set-up check finds PGP's directory and both keyrings.
    fs::create_directory(dir.file("keys"));
    dir.write("keys/pubring.pgp", "");
    dir.write("keys/secring.pgp", "");
    tambrilo::TSettings settings;
    settings.DirectoryData = {dir.path().string(), dir.file("keys").string(), ""};
    dir.write("TAMBRILO.CFG", tambrilo::formatSettings(settings, "01-01-2024"));
    harness::Options options;
    options.workingDir = bigDirectory();
    harness::Terminal term(dir.program("tambrilo"), {}, options);
    if (!term.waitForText("Alt-X Exit") || !term.waitForTextGone("About Tambrilo")) {
        state.SkipWithError("the shell did not start");
        return;
    }
    long residentKb = 0;
    for (auto _ : state) {
        Clock::time_point shown{};
        const Clock::time_point start = Clock::now();
        term.alt('s');
        const bool ok = term.waitUntil(
            [&] {
                if (term.row(9).find(kListedFile) == std::string::npos) {
                    return false;
                }
                shown = Clock::now();
                return true;
            },
            "the list");
        if (!ok) {
            std::fprintf(stderr, "%s\n", term.dump().c_str());
            state.SkipWithError("the list was not shown");
            return;
        }
        state.SetIterationTime(seconds(shown - start));
        residentKb = residentKbOf(std::to_string(term.pid()));
        term.press(harness::Key::Esc);
        if (!term.waitForTextGone("File Selection")) {
            state.SkipWithError("the dialog did not close");
            return;
        }
    }
    state.counters["resident_MB"] = static_cast<double>(residentKb) / 1024.0;
    term.alt('x');
    (void)term.waitForExit();
}

}  // namespace

BENCHMARK(openToListInProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(openToListRealBinary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(moveOneEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(moveOnePage)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
