// A huge directory opened in File Selection and in Midnight Commander, side
// by side in one run: both real programs in an 80x25 pseudo-terminal, the
// time from the key that opens the directory (Enter on it) to the first
// frame that holds its list, and the resident memory then.
//
//     huge_directory_bench [--counts=10000,100000] [--runs=5] [--root=DIR]
//                          [--files] [--tambrilo=PATH] [--no-mc] [--keep]
//
// Each directory holds COUNT names (f0000000.txt, ...), made in a scrambled
// order as hard links to one empty file, so that millions of them cost the
// file system no inodes, or with --files as empty files of their own; they
// live under --root (default /dev/shm, a tmpfs, when it is there), each in a
// parent of its own that holds only it. With --keep they stay for the next
// run. A tmpfs counts each link against its inode limit (/dev/shm allows a
// few million): for ten million, mount one of its own, e.g.
//     mount -t tmpfs -o size=2g,nr_inodes=12m tmpfs /mnt/huge
// and give --root=/mnt/huge. --tambrilo measures another build of
// the shell (an older one, for a before-and-after). mc runs with a home of
// its own (no user settings) and without its subshell.
//
// Per count it prints the median, minimum and maximum of --runs openings
// for each program, the resident memory (VmRSS) with the list shown and its
// peak (VmHWM), and how many times sooner the shell's list is on the screen.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/terminal.h"
#include "harness/test_dir.h"
#include "settings/config_format.h"
#include "settings/settings.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kFirstName = "f0000000.txt";  // first on the list in both programs
constexpr const char* kBigName = "big";
constexpr int kLongWaitMs = 30 * 60 * 1000;  // 10 million names take mc minutes

struct Options {
    std::vector<long> counts{100'000};
    int runs = 5;
    fs::path root;
    fs::path tambrilo;  // empty: the one built beside this bench
    bool mc = true;
    bool keep = false;
    bool files = false;  // files of their own rather than links to one
};

struct Memory {
    double residentMb = 0;
    double peakMb = 0;
};

struct Result {
    std::vector<double> ms;
    Memory memory;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Memory memoryOf(pid_t pid) {
    Memory m;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            m.residentMb = std::stod(line.substr(6)) / 1024.0;
        } else if (line.rfind("VmHWM:", 0) == 0) {
            m.peakMb = std::stod(line.substr(6)) / 1024.0;
        }
    }
    return m;
}

std::string nameOf(long i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%07ld.txt", i);
    return name;
}

// root/COUNT/big with COUNT names; made once (root/COUNT.done marks it whole).
fs::path bigDirectory(const fs::path& root, long count, bool files) {
    const std::string kind = std::to_string(count) + (files ? "-files" : "-links");
    const fs::path parent = root / kind;
    const fs::path done = root / (kind + ".done");
    const fs::path big = parent / kBigName;
    if (fs::exists(done)) {
        return parent;
    }
    fs::remove_all(parent);
    fs::create_directories(big);
    const fs::path source = root / "source";
    if (!fs::exists(source)) {
        std::ofstream(source).flush();
    }
    const auto start = Clock::now();
    // i -> i * 7919 mod count runs through every number once (7919 is a prime
    // that divides no power of ten), so the directory's order is scrambled.
    for (long k = 0; k < count; ++k) {
        const long i = static_cast<long>((static_cast<unsigned long long>(k) * 7919ULL) %
                                         static_cast<unsigned long long>(count));
        const std::string path = (big / nameOf(i)).string();
        const int fd = files ? ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644) : -1;
        if (files ? fd < 0 : ::link(source.c_str(), path.c_str()) != 0) {
            throw std::runtime_error("cannot make " + path);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    std::ofstream(done).flush();
    std::fprintf(stderr, "made %ld names in %s in %.1f s\n", count, big.c_str(),
                 std::chrono::duration<double>(Clock::now() - start).count());
    return parent;
}

double sinceMs(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Presses Enter and waits for the first name of the big directory; the time
// until the frame that holds it arrived.
double openOnce(harness::Terminal& term) {
    Clock::time_point shown{};
    const Clock::time_point start = Clock::now();
    term.press(harness::Key::Enter);
    const bool ok = term.waitUntil(
        [&] {
            if (!term.contains(kFirstName)) {
                return false;
            }
            shown = Clock::now();
            return true;
        },
        "the big directory's list", kLongWaitMs);
    if (!ok) {
        throw std::runtime_error("the list was not shown:\n" + term.dump());
    }
    return sinceMs(start, shown);
}

void expect(const ::testing::AssertionResult& ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + ok.message());
    }
}

// One of the two programs, started in the parent of the big directory with
// the big directory's entry highlighted; open() lists it and goes back.
class Program {
  public:
    virtual ~Program() = default;
    virtual const char* name() const = 0;
    // Enter on the big directory: the milliseconds to the frame with its
    // list, and the memory then; then back to the parent.
    void open(Result& result) {
        result.ms.push_back(openOnce(*term));
        result.memory = memoryOf(term->pid());
        back();
    }

  protected:
    virtual void back() = 0;
    std::unique_ptr<harness::Terminal> term;
};

class Shell : public Program {
  public:
    Shell(const Options& options, const fs::path& parent) {
        if (!options.tambrilo.empty()) {
            fs::remove(dir_.program("tambrilo"));
            fs::copy_file(options.tambrilo, dir_.program("tambrilo"));
        }
        // A set-up shell: the set-up check finds PGP's directory and both keyrings.
        fs::create_directory(dir_.file("keys"));
        dir_.write("keys/pubring.pgp", "");
        dir_.write("keys/secring.pgp", "");
        tambrilo::TSettings settings;
        settings.DirectoryData = {dir_.path().string(), dir_.file("keys").string(), ""};
        dir_.write("TAMBRILO.CFG", tambrilo::formatSettings(settings, "01-01-2024"));
        harness::Options terminalOptions;
        terminalOptions.workingDir = parent;
        terminalOptions.env = {"HOME=" + dir_.path().string()};
        term = std::make_unique<harness::Terminal>(dir_.program("tambrilo"),
                                                    std::vector<std::string>{}, terminalOptions);
        expect(term->waitForText("Alt-X Exit"), "the shell did not start");
        expect(term->waitForTextGone("About Tambrilo"), "the greeting stayed");
        term->alt('s');
        expect(term->waitForText("big/"), "File Selection did not list the parent");
        term->press(harness::Key::Tab);  // to the list, "big/" highlighted
        expect(term->waitForText("big/*.*"), "the list did not take the focus");
    }
    ~Shell() override {
        term->press(harness::Key::Esc);
        term->alt('x');
        (void)term->waitForExit();
    }
    const char* name() const override { return "tambrilo"; }

  protected:
    void back() override {
        term->press(harness::Key::End);  // "..", the way back
        expect(term->waitForText("../*.*", kLongWaitMs), "End did not reach ..");
        term->press(harness::Key::Enter);
        expect(term->waitForTextGone(kFirstName, kLongWaitMs), "the parent was not listed again");
        expect(term->waitForText("big/*.*"), "big/ was not highlighted again");
    }

  private:
    harness::TestDir dir_;
};

class Mc : public Program {
  public:
    Mc(const Options& options, const fs::path& parent) : home_(options.root / "mc-home") {
        fs::remove_all(home_);
        fs::create_directories(home_);
        harness::Options terminalOptions;
        terminalOptions.workingDir = parent;
        terminalOptions.env = {"HOME=" + home_.string()};
        term = std::make_unique<harness::Terminal>(
            "/usr/bin/mc", std::vector<std::string>{"--nosubshell", "--nomouse"}, terminalOptions);
        expect(term->waitForText(kBigName), "mc did not start");
        term->pump(300);
        term->press(harness::Key::Down);  // from ".." to big
        term->pump(300);
    }
    ~Mc() override {
        term.reset();
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }
    const char* name() const override { return "mc"; }

  protected:
    void back() override {
        term->press(harness::Key::Home);  // ".."
        term->pump(100);
        term->press(harness::Key::Enter);
        expect(term->waitForTextGone(kFirstName, kLongWaitMs), "mc did not go back");
        term->pump(300);  // mc puts the cursor on big again
    }

  private:
    fs::path home_;
};

void report(const char* who, const Result& r) {
    std::printf(
        "  %-10s median %10.1f ms  min %10.1f  max %10.1f  (n=%zu)  resident %8.1f MB  "
        "peak %8.1f MB\n",
        who, median(r.ms), *std::min_element(r.ms.begin(), r.ms.end()),
        *std::max_element(r.ms.begin(), r.ms.end()), r.ms.size(), r.memory.residentMb,
        r.memory.peakMb);
}

std::vector<long> countsFrom(const std::string& list) {
    std::vector<long> counts;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        counts.push_back(std::stol(list.substr(at, end - at)));
        at = end + 1;
    }
    return counts;
}

Options parse(int argc, char** argv) {
    Options o;
    o.root = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    o.root /= "tambrilo-huge-directory-bench";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* name) -> std::optional<std::string> {
            const std::string prefix = std::string(name) + "=";
            return arg.rfind(prefix, 0) == 0 ? std::optional(arg.substr(prefix.size()))
                                             : std::nullopt;
        };
        if (const auto counts = value("--counts")) {
            o.counts = countsFrom(*counts);
        } else if (const auto runs = value("--runs")) {
            o.runs = std::stoi(*runs);
        } else if (const auto root = value("--root")) {
            o.root = *root;
        } else if (const auto program = value("--tambrilo")) {
            o.tambrilo = fs::absolute(*program);
        } else if (arg == "--no-mc") {
            o.mc = false;
        } else if (arg == "--files") {
            o.files = true;
        } else if (arg == "--keep") {
            o.keep = true;
        } else if (arg.rfind("--benchmark", 0) == 0) {
            // scripts/bench.sh hands the Google benchmarks' flags to every bench.
        } else {
            throw std::runtime_error("unknown argument " + arg);
        }
    }
    if (o.runs < 1 || o.counts.empty()) {
        throw std::runtime_error("nothing to measure");
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        fs::create_directories(options.root);
        std::printf(
            "File Selection against mc: Enter on a directory to the first frame with "
            "its list, 80x25\n");
        for (const long count : options.counts) {
            const fs::path parent = bigDirectory(options.root, count, options.files);
            std::printf("%ld %s in %s:\n", count, options.files ? "files" : "links to one file",
                        parent.c_str());
            // Both programs are started once and take turns, so that a
            // change of the machine's load meets both alike.
            Shell shell(options, parent);
            std::unique_ptr<Mc> mc = options.mc ? std::make_unique<Mc>(options, parent) : nullptr;
            Result ours;
            Result theirs;
            for (int run = 0; run < options.runs; ++run) {
                shell.open(ours);
                if (mc) {
                    mc->open(theirs);
                }
            }
            report("tambrilo", ours);
            if (mc) {
                report("mc", theirs);
                std::printf("  tambrilo shows it %.1f times sooner than mc\n",
                            median(theirs.ms) / median(ours.ms));
            }
            std::fflush(stdout);
        }
        if (!options.keep) {
            fs::remove_all(options.root);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "huge_directory_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
