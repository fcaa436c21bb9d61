// A command killed while its agent runs (at a pass-phrase prompt): the next
// command ends that agent and removes what was left, for the kept home and
// for a home of the command's own alike.

#include <gtest/gtest.h>
#include <unistd.h>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

using Killed = KeyDirTest;

TEST_F(Killed, NextCommandEndsTheAgentAndRemovesTheHome) {
    writeFile(path("m.txt"), "interrupted\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    struct Case {
        const char* what;
        bool keptHome;
    };
    for (const Case& c : {Case{"kept home", true}, Case{"home of its own", false}}) {
        std::string runtime = makeTempDir("pgpr-");
        if (!c.keptHome) {  // no private place for kept homes: each command makes its own
            writeFile(runtime + "/tambrilo-pgp", "");
        }
        PgpOptions o;
        o.env = {"XDG_RUNTIME_DIR=" + runtime};
        {
            LivePgp pgp(dir, {"m.pgp", "-o", "out.txt"}, o);
            ASSERT_TRUE(pgp.waitFor("Enter pass phrase:")) << pgp.shown();
            ASSERT_FALSE(agentsUnder(runtime).empty()) << c.what << ": the agent runs";
        }  // killed
        Outcome next = runPgp(dir, {"-kv"}, "", o);
        EXPECT_EQ(next.exitCode, 0) << c.what << next.output;
        for (int i = 0; i < 200 && !agentsUnder(runtime).empty(); ++i) {
            ::usleep(10000);
        }
        EXPECT_TRUE(agentsUnder(runtime).empty()) << c.what;
        std::string left = snapshot(runtime);
        EXPECT_FALSE(has(left, "pgp-")) << c.what << left;
        EXPECT_FALSE(has(left, "private-keys")) << c.what << left;
        removeTree(runtime);
    }
}

}  // namespace
}  // namespace pgptest
