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
    WriteFile(Path("m.txt"), "interrupted\n");
    ASSERT_EQ(RunPgp(dir_, {"-e", "m.txt", "alice"}).exitCode, 0);
    struct Case {
        const char* what;
        bool keptHome;
    };
    for (const Case& c : {Case{"kept home", true}, Case{"home of its own", false}}) {
        std::string runtime = MakeTempDir("pgpr-");
        if (!c.keptHome)  // no private place for kept homes: each command makes its own
            WriteFile(runtime + "/tambrilo-pgp", "");
        PgpOptions o;
        o.env = {"XDG_RUNTIME_DIR=" + runtime};
        {
            LivePgp pgp(dir_, {"m.pgp", "-o", "out.txt"}, o);
            ASSERT_TRUE(pgp.waitFor("Enter pass phrase:")) << pgp.shown();
            ASSERT_FALSE(AgentsUnder(runtime).empty()) << c.what << ": the agent runs";
        }  // killed
        Outcome next = RunPgp(dir_, {"-kv"}, "", o);
        EXPECT_EQ(next.exitCode, 0) << c.what << next.output;
        for (int i = 0; i < 200 && !AgentsUnder(runtime).empty(); ++i)
            ::usleep(10000);
        EXPECT_TRUE(AgentsUnder(runtime).empty()) << c.what;
        std::string left = Snapshot(runtime);
        EXPECT_FALSE(Has(left, "pgp-")) << c.what << left;
        EXPECT_FALSE(Has(left, "private-keys")) << c.what << left;
        RemoveTree(runtime);
    }
}

}  // namespace
}  // namespace pgptest
