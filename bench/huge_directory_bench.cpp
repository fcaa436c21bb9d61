// A huge directory opened in File Selection and in Midnight Commander, side
// by side in one run: both real programs in an 80x25 pseudo-terminal, the
// time from the key that opens the directory (Enter on it) to the first
// frame that holds its list, and the resident memory then.
//
//     huge_directory_bench [--counts=10000,100000] [--runs=5] [--root=DIR]
//                          [--files] [--tambrilo=PATH] [--no-mc] [--keep]
//                          [--limit=SECONDS] [--moves=30]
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
// A program whose list is not on the screen within --limit seconds (600 by
// default) is stopped and given as "limit reached" for that count. A hard
// link counts against an ext4 inode's limit of 65 000 links: on a disk, give
// --files.
//
// Per count it prints the median, minimum and maximum of --runs openings
// for each program, the resident memory (VmRSS) with the list shown and its
// peak (VmHWM), and how many times sooner the shell's list is on the screen.
// In the shell it then moves the cursor: the first key straight after the
// first frame (it may wait for the rest of the sort), then --moves more of
// Down, PgDn, PgUp, End and Home, each from the key to the frame whose name
// line shows the new entry. Last comes one table of every count.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
constexpr const char* kNameLabel = "Name";   // the File Selection's name line is below it

struct Options {
    std::vector<long> counts{100'000};
    int runs = 5;
    fs::path root;
    fs::path tambrilo;  // empty: the one built beside this bench
    bool mc = true;
    bool keep = false;
    bool files = false;  // files of their own rather than links to one
    int limitS = 600;    // the longest wait for one opening's list
    int moves = 30;      // cursor moves measured after each opening in the shell
};

struct Memory {
    double residentMb = 0;
    double peakMb = 0;
};

struct Result {
    std::vector<double> ms;
    Memory memory;
    bool limitReached = false;      // the list was not shown within the limit
    std::vector<double> firstMove;  // the key straight after the first frame
    std::vector<double> laterMoves;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double most(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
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

// Presses `key` and waits until `shown` holds; the time until the frame
// that made it hold arrived, none when it did not within `limitMs`.
std::optional<double> timeKey(harness::Terminal& term, harness::Key key,
                              const std::function<bool()>& shown, int limitMs) {
    Clock::time_point at{};
    const Clock::time_point start = Clock::now();
    term.press(key);
    const bool ok = term.waitUntil(
        [&] {
            if (!shown()) {
                return false;
            }
            at = Clock::now();
            return true;
        },
        "the frame after the key", limitMs);
    if (!ok) {
        if (!term.running()) {
            throw std::runtime_error("the program ended:\n" + term.dump());
        }
        return std::nullopt;
    }
    return sinceMs(start, at);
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
    // list, and the memory then; then back to the parent. False when the
    // list was not shown within `limitMs` (the program is then left busy).
    bool open(Result& result, int limitMs) {
        const std::optional<double> ms = timeKey(
            *term, harness::Key::Enter, [&] { return term->contains(kFirstName); }, limitMs);
        result.memory = memoryOf(term->pid());
        if (!ms) {
            result.limitReached = true;
            return false;
        }
        result.ms.push_back(*ms);
        afterOpen(result);
        back();
        return true;
    }

  protected:
    virtual void afterOpen(Result&) {}
    virtual void back() = 0;
    std::unique_ptr<harness::Terminal> term;
};

class Shell : public Program {
  public:
    Shell(const Options& options, const fs::path& parent) : moves_(options.moves) {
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
    void afterOpen(Result& result) override {
        const int y = nameLineRow();
        result.firstMove.push_back(move(harness::Key::Down, y));
        const harness::Key kinds[] = {harness::Key::Down, harness::Key::PgDn, harness::Key::PgUp};
        for (int i = 0; i < moves_; ++i) {
            result.laterMoves.push_back(move(kinds[i % std::size(kinds)], y));
        }
        result.laterMoves.push_back(move(harness::Key::End, y));
        result.laterMoves.push_back(move(harness::Key::Home, y));
    }

    void back() override {
        term->press(harness::Key::End);  // "..", the way back
        expect(term->waitForText("../*.*", kLongWaitMs), "End did not reach ..");
        term->press(harness::Key::Enter);
        expect(term->waitForTextGone(kFirstName, kLongWaitMs), "the parent was not listed again");
        expect(term->waitForText("big/*.*"), "big/ was not highlighted again");
    }

  private:
    int nameLineRow() const {
        for (int y = 0; y + 1 < term->rows(); ++y) {
            if (term->row(y).find(kNameLabel) != std::string::npos) {
                return y + 1;
            }
        }
        throw std::runtime_error("no name line:\n" + term->dump());
    }

    // Presses `key` in the list; the milliseconds to the frame whose name
    // line (row `y`) shows another entry.
    double move(harness::Key key, int y) {
        const std::string before = term->row(y);
        const std::optional<double> ms = timeKey(
            *term, key, [&] { return term->row(y) != before; }, kLongWaitMs);
        if (!ms) {
            throw std::runtime_error("the cursor did not move:\n" + term->dump());
        }
        return *ms;
    }

    harness::TestDir dir_;
    int moves_;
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

void report(const char* who, const Result& r, int limitS) {
    if (r.ms.empty()) {
        std::printf("  %-10s limit of %d s reached  resident %8.1f MB then\n", who, limitS,
                    r.memory.residentMb);
        return;
    }
    std::printf(
        "  %-10s median %10.1f ms  min %10.1f  max %10.1f  (n=%zu%s)  resident %8.1f MB  "
        "peak %8.1f MB\n",
        who, median(r.ms), *std::min_element(r.ms.begin(), r.ms.end()), most(r.ms), r.ms.size(),
        r.limitReached ? ", then the limit" : "", r.memory.residentMb, r.memory.peakMb);
    if (!r.firstMove.empty()) {
        std::printf(
            "  %-10s cursor: first key after the frame median %.2f ms max %.2f; later %zu "
            "moves median %.2f ms max %.2f\n",
            "", median(r.firstMove), most(r.firstMove), r.laterMoves.size(), median(r.laterMoves),
            most(r.laterMoves));
    }
}

struct Row {
    long count = 0;
    Result ours;
    Result theirs;
    bool mc = false;
};

// A time to the first frame and the memory then, or the limit.
std::string timeAndMemory(const Result& r, int limitS) {
    char text[64];
    if (r.ms.empty()) {
        std::snprintf(text, sizeof text, "%6s >%5d s %8.1f MB", "limit", limitS,
                      r.memory.residentMb);
    } else {
        std::snprintf(text, sizeof text, "%10.1f ms %8.1f MB", median(r.ms), r.memory.residentMb);
    }
    return text;
}

void printTable(const std::vector<Row>& rows, const Options& options) {
    std::printf(
        "\nHow the cost grows: Enter to the first frame with the list (median), resident memory "
        "then\n");
    std::printf("%10s | %-24s | %-24s | %9s | %s\n", "names", "tambrilo", "mc", "mc/ours",
                "later cursor moves median / max");
    for (const Row& row : rows) {
        std::string ratio = "-";
        if (row.mc && !row.ours.ms.empty()) {
            char text[32];
            const double theirs =
                row.theirs.ms.empty() ? options.limitS * 1000.0 : median(row.theirs.ms);
            std::snprintf(text, sizeof text, "%s%.1fx", row.theirs.ms.empty() ? ">" : "",
                          theirs / median(row.ours.ms));
            ratio = text;
        }
        std::printf("%10ld | %-24s | %-24s | %9s | %.2f / %.2f ms\n", row.count,
                    timeAndMemory(row.ours, options.limitS).c_str(),
                    row.mc ? timeAndMemory(row.theirs, options.limitS).c_str() : "-", ratio.c_str(),
                    median(row.ours.laterMoves), most(row.ours.laterMoves));
    }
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
        } else if (const auto limit = value("--limit")) {
            o.limitS = std::stoi(*limit);
        } else if (const auto moves = value("--moves")) {
            o.moves = std::stoi(*moves);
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
    if (o.runs < 1 || o.counts.empty() || o.limitS < 1 || o.moves < 0) {
        throw std::runtime_error("nothing to measure");
    }
    return o;
}

// Both programs are started once and take turns, so that a change of the
// machine's load meets both alike. A program that reached the limit is
// stopped and not tried again.
Row measure(const Options& options, long count) {
    const fs::path parent = bigDirectory(options.root, count, options.files);
    std::printf("%ld %s in %s:\n", count, options.files ? "files" : "links to one file",
                parent.c_str());
    Row row;
    row.count = count;
    row.mc = options.mc;
    const int limitMs = options.limitS * 1000;
    auto shell = std::make_unique<Shell>(options, parent);
    std::unique_ptr<Mc> mc = options.mc ? std::make_unique<Mc>(options, parent) : nullptr;
    for (int run = 0; run < options.runs && (shell || mc); ++run) {
        if (shell && !shell->open(row.ours, limitMs)) {
            shell.reset();
        }
        if (mc && !mc->open(row.theirs, limitMs)) {
            mc.reset();
        }
    }
    report("tambrilo", row.ours, options.limitS);
    if (options.mc) {
        report("mc", row.theirs, options.limitS);
    }
    std::fflush(stdout);
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        fs::create_directories(options.root);
        std::printf(
            "File Selection against mc: Enter on a directory to the first frame with "
            "its list, 80x25\n");
        std::vector<Row> rows;
        for (const long count : options.counts) {
            rows.push_back(measure(options, count));
        }
        printTable(rows, options);
        if (!options.keep) {
            fs::remove_all(options.root);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "huge_directory_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
