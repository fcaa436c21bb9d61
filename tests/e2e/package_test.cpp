// The Debian package: scripts/package.sh installs only what building it
// needs, or, run by a user who cannot install, names what is missing and
// stops; the package built from this build's rules carries its copyright
// and changelog and passes lintian without an error.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/files_on_disk.h"
#include "tambrilo_version.h"
#include "util/temp_dir.h"

namespace {

using harness::readFile;

void writeScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
}

int exitCodeOf(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The packages that building the package needs, and none other.
const std::string kBuildPackages =
    "build-essential cmake pkg-config libncurses-dev libgcrypt20-dev file dpkg-dev lintian";
// Tools of the tests, fuzzers and benchmarks, which building the package does without.
const std::vector<std::string> kTestTools = {"git",        "libgtest-dev",     "libvterm-dev",
                                             "gnupg",      "strace",           "clang",
                                             "clang-tidy", "libbenchmark-dev", "ncurses-term"};

struct ScriptCase {
    const char* name;
    int uid;
    std::string installed;  // the packages dpkg reports as installed
    int exitCode;
    std::string log;               // the commands run, in order, as "name args"
    std::vector<std::string> err;  // what standard error holds
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

// scripts/package.sh with fakes on the PATH in place of the commands that
// would change the system or build: id (the user id of the case),
// dpkg-query (the case's installed packages), apt-get, cmake (which fails,
// so that the script stops there), cpack and lintian.
class PackageScript : public ::testing::TestWithParam<ScriptCase> {
  protected:
    void SetUp() override {
        ::mkdir((dir / "bin").c_str(), 0755);
        const ScriptCase& c = GetParam();
        writeScript(dir / "bin/id", "echo " + std::to_string(c.uid) + "\n");
        writeScript(dir / "bin/dpkg-query",
                    "for p in " + c.installed +
                        "; do [ \"$p\" = \"$3\" ] && printf 'install ok installed' && exit 0; "
                        "done\nexit 1\n");
        for (const char* name : {"apt-get", "cmake", "cpack", "lintian"}) {
            const std::string failure = std::string(name) == "cmake" ? "exit 1\n" : "";
            writeScript(
                dir / ("bin/" + std::string(name)),
                "echo \"" + std::string(name) + " $*\" >> '" + (dir / "log") + "'\n" + failure);
        }
    }

    int run() const {
        return exitCodeOf("PATH='" + (dir / "bin") + "':/usr/bin:/bin bash " + TAMBRILO_SOURCE_DIR +
                          "/scripts/package.sh > '" + (dir / "out") + "' 2> '" + (dir / "err") +
                          "'");
    }

    testing_support::TempDir dir;
};

TEST_P(PackageScript, InstallsOnlyWhatBuildingNeedsOrNamesItAndStops) {
    const ScriptCase& c = GetParam();
    EXPECT_EQ(run(), c.exitCode);
    EXPECT_EQ(readFile(dir / "log"), c.log);
    const std::string err = readFile(dir / "err");
    for (const std::string& text : c.err) {
        EXPECT_NE(err.find(text), std::string::npos) << text << " not in:\n" << err;
    }
    for (const std::string& tool : kTestTools) {
        EXPECT_EQ((" " + err + " ").find(" " + tool + " "), std::string::npos) << tool;
    }
}

const std::string kConfigure = "cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageScript,
    ::testing::Values(
        ScriptCase{
            "NothingInstalledAsUser",
            1000,
            "",
            1,
            "",
            {"needs these Debian packages, which are not installed:\n  " + kBuildPackages + "\n",
             "Installing them needs root. As root, run:\n  apt-get update && apt-get "
             "install --no-install-recommends " +
                 kBuildPackages + "\n",
             "su -c 'apt-get update && apt-get install --no-install-recommends " + kBuildPackages +
                 "'"}},
        ScriptCase{
            "OnlyLintianMissingAsUser",
            1000,
            "build-essential cmake pkg-config libncurses-dev libgcrypt20-dev file dpkg-dev",
            1,
            "",
            {"not installed:\n  lintian\n", "apt-get install --no-install-recommends lintian\n"}},
        ScriptCase{"AllInstalledAsUser", 1000, kBuildPackages, 1, kConfigure, {}},
        ScriptCase{"NothingInstalledAsRoot",
                   0,
                   "",
                   1,
                   "apt-get update -q\napt-get install -y -q --no-install-recommends " +
                       kBuildPackages + "\n" + kConfigure,
                   {}}));

// The package as CPack builds it from this build's rules, into a directory
// of the test's own.
class DebianPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"dpkg-deb", "lintian"}) {
            if (exitCodeOf(std::string("command -v ") + tool + " > /dev/null") != 0) {
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh package)";
            }
        }
        ASSERT_EQ(
            exitCodeOf(std::string(TAMBRILO_CPACK) + " -G DEB --config " + TAMBRILO_BUILD_DIR +
                       "/CPackConfig.cmake -B '" + dir.path() + "' -D CPACK_OUTPUT_FILE_PREFIX='" +
                       dir.path() + "' > '" + (dir / "cpack.log") + "' 2>&1"),
            0)
            << readFile(dir / "cpack.log");
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().extension() == ".deb") {
                deb = entry.path().string();
            }
        }
        ASSERT_FALSE(deb.empty()) << readFile(dir / "cpack.log");
    }

    // The text of a file of the package.
    std::string member(const std::string& path) const {
        const std::string out = dir / "member";
        exitCodeOf("dpkg-deb --fsys-tarfile '" + deb + "' | tar -xO ." + path + " > '" + out + "'");
        return readFile(out);
    }

    testing_support::TempDir dir;
    std::string deb;
};

TEST_F(DebianPackage, CarriesItsLicenceAndChangelogAndPassesLintian) {
    const std::string copyright = member("/usr/share/doc/tambrilo/copyright");
    EXPECT_EQ(
        copyright.rfind(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0u)
        << copyright;
    EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 The Tambrilo developers\nLicense: "
                             "Expat\n Permission is hereby granted"),
              std::string::npos)
        << copyright;
    // The terms, whole: LICENSE's last line ends the file.
    EXPECT_NE(copyright.find("\n .\n THE SOFTWARE IS PROVIDED \"AS IS\""), std::string::npos);
    EXPECT_TRUE(copyright.ends_with("\n SOFTWARE.\n")) << copyright;

    const std::string changelog = dir / "changelog";
    ASSERT_EQ(exitCodeOf("dpkg-deb --fsys-tarfile '" + deb +
                         "' | tar -xO ./usr/share/doc/tambrilo/changelog.Debian.gz | gzip -d > '" +
                         changelog + "'"),
              0);
    // The package's version is the project's, revision 1.
    EXPECT_EQ(readFile(changelog).rfind("tambrilo (" TAMBRILO_VERSION "-1) unstable; ", 0), 0u)
        << readFile(changelog);

    const std::string report = dir / "lintian";
    const int lintian =
        exitCodeOf("lintian --fail-on error '" + deb + "' > '" + report + "' 2>/dev/null");
    const std::string tags = readFile(report);
    EXPECT_EQ(lintian, 0) << tags;
    EXPECT_EQ(tags.find("E: "), std::string::npos) << tags;
    // Nothing said about the copyright file either.
    EXPECT_EQ(tags.find("copyright"), std::string::npos) << tags;
}

// What the programs run beside the libraries they link: GnuPG, the pager
// and editor fallbacks, and a pinentry that works on a plain terminal.
TEST_F(DebianPackage, DependsOnWhatItRuns) {
    const std::string fields = dir / "depends";
    ASSERT_EQ(exitCodeOf("dpkg-deb -f '" + deb + "' Depends > '" + fields + "'"), 0);
    std::vector<std::string> depends;
    std::istringstream list(readFile(fields));
    for (std::string item; std::getline(list, item, ',');) {
        item.erase(0, item.find_first_not_of(" \n"));
        item.erase(item.find_last_not_of(" \n") + 1);
        depends.push_back(item);
    }
    for (const char* wanted :
         {"gnupg", "sensible-utils", "pinentry-curses | pinentry-tty | pinentry"}) {
        EXPECT_NE(std::find(depends.begin(), depends.end(), wanted), depends.end())
            << wanted << " in " << readFile(fields);
    }
}

}  // namespace
