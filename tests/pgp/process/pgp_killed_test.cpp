// A command killed while its agent runs (at a pass-phrase prompt): the next
// command ends that agent, wherever its sockets are, and removes what was
// left, for the kept home and for a home of the command's own alike. A
// command killed while its gpg works takes that gpg with it.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

using Killed = KeyDirTest;

// Places of a case's own for pgp's homes: a runtime directory as the run's
// own is (in memory or not), and a TMPDIR.
struct Places {
    std::string tmp, runtime;
    bool made = false;

    Places()
        : tmp(makeTempDir("pgpr-")),
          runtime(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/case") {
        made = ::mkdir(runtime.c_str(), 0700) == 0;
    }
    ~Places() {
        removePgpPlace(tmp);
        removePgpPlace(runtime);
    }
    Places(const Places&) = delete;
    Places& operator=(const Places&) = delete;

    std::vector<std::string> env() const { return {"TMPDIR=" + tmp, "XDG_RUNTIME_DIR=" + runtime}; }
    // The agents pgp may have left for homes in these places.
    std::vector<std::string> agents() const {
        auto found = liveAgents();
        for (const auto& where : {tmp, runtime}) {
            auto under = agentsUnder(where);
            found.insert(found.end(), under.begin(), under.end());
        }
        return found;
    }
    // After the next command no agent of pgp's runs and nothing of the
    // commands' homes is left, nor a copy of a secret key outside memory.
    void expectSwept(const char* what) const {
        for (int i = 0; i < 200 && !agents().empty(); ++i) {
            ::usleep(10000);
        }
        EXPECT_TRUE(agents().empty()) << what;
        for (const auto& where : {tmp, runtime}) {
            EXPECT_TRUE(commandHomesIn(where).empty()) << what << snapshot(where);
        }
        EXPECT_TRUE(secretCopiesUnder(tmp).empty()) << what << snapshot(tmp);
        if (!runtimeInMemory()) {
            EXPECT_TRUE(secretCopiesUnder(runtime).empty()) << what << snapshot(runtime);
        }
    }
};

TEST_F(Killed, NextCommandEndsTheAgentAndRemovesTheHome) {
    writeFile(path("m.txt"), "interrupted\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    for (bool keptHome : {true, false}) {
        const char* what = keptHome ? "kept home" : "home of its own";
        Places places;
        ASSERT_TRUE(places.made) << places.runtime;
        if (!keptHome) {  // no place for kept homes: each command makes its own
            writeFile(places.runtime + "/tambrilo-pgp", "");
            writeFile(places.tmp + "/tambrilo-pgp-" + std::to_string(::geteuid()), "");
        }
        PgpOptions o;
        o.env = places.env();
        {
            LivePgp pgp(dir, {"m.pgp", "-o", "out.txt"}, o);
            ASSERT_TRUE(pgp.waitFor("Enter pass phrase:")) << pgp.shown();
            ASSERT_FALSE(places.agents().empty()) << what << ": the agent runs";
        }  // killed
        Outcome next = runPgp(dir, {"-kv"}, "", o);
        EXPECT_EQ(next.exitCode, 0) << what << next.output;
        places.expectSwept(what);
    }
}

// The field of /proc/PID/stat after the command's name: its state and parent.
struct ProcessState {
    char state = '?';
    pid_t parent = 0;
};

std::optional<ProcessState> stateOf(pid_t pid) {
    std::string line;
    if (!std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), line)) {
        return std::nullopt;
    }
    size_t close = line.rfind(')');
    if (close == std::string::npos || close + 4 > line.size()) {
        return std::nullopt;
    }
    ProcessState s;
    s.state = line[close + 2];
    s.parent = static_cast<pid_t>(std::atoi(line.c_str() + close + 4));
    return s;
}

// A child of `parent` running `program` with `argument` on its command line.
pid_t childWith(pid_t parent, const std::string& program, const std::string& argument) {
    DIR* d = ::opendir("/proc");
    pid_t found = 0;
    while (dirent* e = d != nullptr && found == 0 ? ::readdir(d) : nullptr) {
        pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        auto s = pid > 0 ? stateOf(pid) : std::nullopt;
        if (!s || s->parent != parent) {
            continue;
        }
        std::string comm, cmdline;
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), comm);
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/cmdline"), cmdline, '\x01');
        if (comm == program &&
            cmdline.find(std::string(1, '\0') + argument + '\0') != std::string::npos) {
            found = pid;
        }
    }
    if (d != nullptr) {
        ::closedir(d);
    }
    return found;
}

bool ended(pid_t pid) {
    auto s = stateOf(pid);
    return !s || s->state == 'Z' || s->state == 'X';
}

// The gpg that decrypts is held stopped when pgp is killed: left to itself
// it would stay so (or, going on, write the whole text into a file without
// a name); ended with pgp, it is gone at once.
TEST_F(Killed, TheDecryptingGpgEndsWithPgp) {
    std::string zeros = path("zeros");
    {
        int fd = ::open(zeros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{64} << 20), 0);
        ::close(fd);
    }
    ASSERT_EQ(gpg({"--trust-model", "always", "-z", "9", "--compress-algo", "zlib", "-e", "-r",
                   "alice", "-o", path("big.pgp"), zeros})
                  .exitCode,
              0);
    ::unlink(zeros.c_str());
    Places places;
    ASSERT_TRUE(places.made) << places.runtime;
    PgpOptions o;
    o.env = places.env();
    o.passphrases = {kAlicePass};
    pid_t decrypting = 0;
    {
        LivePgp pgp(dir, {"big.pgp", "-o", "out"}, o);
        for (int i = 0; i < 3000 && decrypting == 0; ++i) {
            decrypting = childWith(pgp.pid(), "gpg", "--decrypt");
            if (decrypting == 0) {
                ::usleep(1000);
            }
        }
        ASSERT_NE(decrypting, 0) << pgp.shown();
        ASSERT_EQ(::kill(decrypting, SIGSTOP), 0);
        pgp.signal(SIGKILL);
    }  // pgp is reaped
    for (int i = 0; i < 500 && !ended(decrypting); ++i) {
        ::usleep(10000);
    }
    bool gone = ended(decrypting);
    if (!gone) {
        ::kill(decrypting, SIGKILL);
    }
    EXPECT_TRUE(gone) << "gpg " << decrypting << " outlived the pgp that ran it";
    o.passphrases.clear();
    Outcome next = runPgp(dir, {"-kv"}, "", o);
    EXPECT_EQ(next.exitCode, 0) << next.output;
    places.expectSwept("after the decryption");
    EXPECT_FALSE(exists(path("out")));
}

// The agent that serves the decryption is pgp's own child: a pgp killed
// while the agent waits for the pass phrase takes the agent with it at once,
// and the next command takes over the socket file it left.
TEST_F(Killed, TheAgentEndsWithPgpAtOnce) {
    writeFile(path("m.txt"), "interrupted\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    Places places;
    ASSERT_TRUE(places.made) << places.runtime;
    PgpOptions o;
    o.env = places.env();
    pid_t agent = 0;
    {
        LivePgp pgp(dir, {"m.pgp", "-o", "out.txt"}, o);
        ASSERT_TRUE(pgp.waitFor("Enter pass phrase:")) << pgp.shown();
        agent = childWith(pgp.pid(), "gpg-agent", "--supervised");
        if (agent == 0) {
            std::string seen;
            for (const auto& a : places.agents()) {
                seen += "\n" + a;
            }
            FAIL() << "the agent is no child of pgp " << pgp.pid() << ":" << seen;
        }
        pgp.signal(SIGKILL);
    }
    for (int i = 0; i < 200 && !ended(agent); ++i) {
        ::usleep(10000);
    }
    EXPECT_TRUE(ended(agent)) << "the agent outlived the pgp that ran it";
    EXPECT_TRUE(places.agents().empty());
    o.passphrases = {kAlicePass};
    Outcome next = runPgp(dir, {"m.pgp", "-o", "again.txt"}, "", o);
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_EQ(readFile(path("again.txt")), "interrupted\n");
    places.expectSwept("after the next decryption");
}

}  // namespace
}  // namespace pgptest
