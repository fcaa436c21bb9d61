// A command killed while its agent runs (at a pass-phrase prompt): the next
// command ends that agent, wherever its sockets are, and removes what was
// left, for the kept home and for a home of the command's own alike.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

using Killed = KeyDirTest;

TEST_F(Killed, NextCommandEndsTheAgentAndRemovesTheHome) {
    writeFile(path("m.txt"), "interrupted\n");
    ASSERT_EQ(RunPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    for (bool keptHome : {true, false}) {
        const char* what = keptHome ? "kept home" : "home of its own";
        // A place of the case's own for the homes: a runtime directory as
        // the run's own is (in memory or not), and a TMPDIR.
        std::string tmp = makeTempDir("pgpr-"), place = runtime + "/case";
        ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
        if (!keptHome) {  // no place for kept homes: each command makes its own
            writeFile(place + "/tambrilo-pgp", "");
            writeFile(tmp + "/tambrilo-pgp-" + std::to_string(::geteuid()), "");
        }
        PgpOptions o;
        o.env = {"TMPDIR=" + tmp, "XDG_RUNTIME_DIR=" + place};
        auto agents = [&] {
            auto found = liveAgents();
            for (const auto& where : {tmp, place}) {
                auto under = agentsUnder(where);
                found.insert(found.end(), under.begin(), under.end());
            }
            return found;
        };
        {
            LivePgp pgp(dir, {"m.pgp", "-o", "out.txt"}, o);
            ASSERT_TRUE(pgp.waitFor("Enter pass phrase:")) << pgp.shown();
            ASSERT_FALSE(agents().empty()) << what << ": the agent runs";
        }  // killed
        Outcome next = RunPgp(dir, {"-kv"}, "", o);
        EXPECT_EQ(next.exitCode, 0) << what << next.output;
        EXPECT_TRUE(agents().empty()) << what;
        for (const auto& where : {tmp, place}) {
            EXPECT_TRUE(commandHomesIn(where).empty()) << what << snapshot(where);
        }
        EXPECT_TRUE(secretCopiesUnder(tmp).empty()) << what << snapshot(tmp);
        if (!runtimeInMemory()) {
            EXPECT_TRUE(secretCopiesUnder(place).empty()) << what << snapshot(place);
        }
        removePgpPlace(tmp);
        removePgpPlace(place);
    }
}

}  // namespace
}  // namespace pgptest
