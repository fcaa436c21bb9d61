/*
 * Makes a uniquely named directory under the system's temporary path, links or copies into it the
 * built programs that exist, and deletes the whole tree on destruction. The other methods resolve
 * names against that directory and use binary mode, so bytes pass through unchanged.
 */
#include "harness/test_dir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "harness/login_user.h"

namespace harness {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrograms[] = {"tambrilo", "pgp", "pgp_double", "harness_probe"};

// A hard link where the file system allows one (fast, and /proc/self/exe
// then names the link), else a copy.
void placeProgram(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error) {
        // This overload throws, so a program that can be neither linked nor copied makes the
        // constructor fail.
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
}

}  // namespace

TestDir::TestDir() {
    std::string pattern = (fs::temp_directory_path() / "tambrilo-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be writable and afterwards holds the
    // real name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    for (const char* name : kPrograms) {
        const fs::path built = fs::path(builtProgramsDir()) / name;
        if (fs::exists(built)) {
            placeProgram(built, path_ / name);
        }
    }
}

TestDir::~TestDir() {
    std::error_code ignored;
    // With an error_code, a failed removal does not throw out of the destructor.
    fs::remove_all(path_, ignored);
}

void TestDir::write(std::string_view name, std::string_view content) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + (path_ / name).string());
    }
}

std::string TestDir::read(std::string_view name) const {
    // A file that cannot be opened reads as "", just like an empty one; exists() tells them apart.
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TestDir::exists(std::string_view name) const {
    return fs::exists(path_ / name);
}

}  // namespace harness
