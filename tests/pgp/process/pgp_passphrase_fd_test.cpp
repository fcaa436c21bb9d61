// Pass phrases from PGPPASSFD: a line is at most 255 bytes (the most GnuPG's
// agent takes) and no more is read for one; a descriptor that cannot give one (not open, open for
// writing only, a terminal that would show it) is refused at once; PGPPASSFD=0 in filter mode gives
// the first line of standard input, the data after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

using PassphraseFd = KeyDirTest;

// pgp run by a shell that sets up its descriptors first: `redirections`
// after the command (`5</dev/zero`), or a bash `setup` line before it.
PgpOptions shellRun(const std::string& passFd, const std::string& redirections,
                    const std::string& setup = "") {
    PgpOptions o;
    o.env = {"PGPPASSFD=" + passFd};
    o.runUnder = {"bash", "-c", setup + "\nexec \"$0\" \"$@\" " + redirections};
    return o;
}

TEST_F(PassphraseFd, RefusesWhatCannotGiveAPassPhrase) {
    std::string scratch = makeTempDir("pgpp-");
    writeFile(scratch + "/long", std::string(256, 'x') + "\n");
    writeFile(scratch + "/longer", std::string(1025, 'x') + "\n");
    writeFile(path("m.txt"), "a letter\n");
    struct Case {
        const char* what;
        PgpOptions options;
        int exitCode;
        std::string said;
    } cases[] = {
        {"a line of 256 bytes", shellRun("5", "5<" + scratch + "/long"), 1,
         "The pass phrase on PGPPASSFD is longer than 255 bytes"},
        {"a line of 1025 bytes", shellRun("5", "5<" + scratch + "/longer"), 1,
         "The pass phrase on PGPPASSFD is longer than 255 bytes"},
        {"a line without end", shellRun("5", "5</dev/zero"), 1,
         "The pass phrase on PGPPASSFD is longer than 255 bytes"},
        {"the terminal", shellRun("0", ""), 2, "PGPPASSFD names descriptor 0, a terminal"},
        {"a closed descriptor", shellRun("7", ""), 2,
         "PGPPASSFD names descriptor 7, which is not open"},
        {"a pipe's end for writing", shellRun("7", "", "exec 7> >(exec cat >/dev/null)"), 2,
         "PGPPASSFD names descriptor 7, which is open for writing only"},
    };
    for (const auto& c : cases) {
        Outcome run = runPgp(dir, {"-c", "m.txt"}, "", c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.output;
        EXPECT_TRUE(has(run.output, c.said)) << c.what << ": " << run.output;
        EXPECT_FALSE(exists(path("m.pgp"))) << c.what;
    }
    removeTree(scratch);
}

TEST_F(PassphraseFd, TakesTheLongestLineGnuPGTakes) {
    std::string scratch = makeTempDir("pgpp-");
    const std::string longest(255, 'p');
    writeFile(scratch + "/pass", longest + "\r\n" + longest + "\n");
    writeFile(path("m.txt"), "a letter\n");
    Outcome made = runPgp(dir, {"-c", "m.txt"}, "", shellRun("5", "5<" + scratch + "/pass"));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ::unlink(path("m.txt").c_str());
    Outcome read = runPgp(dir, {"m.pgp"}, "", shellRun("5", "5<" + scratch + "/pass"));
    EXPECT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(readFile(path("m")), "a letter\n");
    removeTree(scratch);
}

// Signing, decrypting and conventional encryption in filter mode, each with
// the pass phrase as the first line of standard input; each result is read
// back to the text.
TEST_F(PassphraseFd, StandardInputGivesThePassPhraseBeforeTheData) {
    const std::string text = "the data after the pass phrase\n";
    FilterOutcome encrypted = runPgpFilter(dir, {"-fe", "alice"}, text, {});
    ASSERT_EQ(encrypted.exitCode, 0) << encrypted.terminal;
    std::string scratch = makeTempDir("pgpp-");
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::vector<std::string> readBack;  // pass phrases to read the output; none: it is the text
    } cases[] = {
        {{"-fs"}, kAlicePass + "\n" + text, {}},
        {{"-f"}, kAlicePass + "\n" + encrypted.output, {}},
        {{"-fc"}, "pipe secret\n" + text, {"pipe secret"}},
    };
    for (const auto& c : cases) {
        writeFile(scratch + "/in", c.input);
        Outcome run =
            runPgp(dir, c.args, "", shellRun("0", "<" + scratch + "/in >" + scratch + "/out"));
        ASSERT_EQ(run.exitCode, 0) << c.args[0] << run.output;
        std::string out = readFile(scratch + "/out");
        if (c.args[0] == "-f") {
            EXPECT_EQ(out, text);
            continue;
        }
        EXPECT_FALSE(has(out, text)) << c.args[0];
        FilterOutcome back = runPgpFilter(dir, {"-f"}, out, c.readBack);
        EXPECT_EQ(back.exitCode, 0) << c.args[0] << back.terminal;
        EXPECT_EQ(back.output, text) << c.args[0] << back.terminal;
    }
    removeTree(scratch);
}

}  // namespace
}  // namespace pgptest
