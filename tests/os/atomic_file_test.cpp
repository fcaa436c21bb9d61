/*
 * Checks that a file is either replaced as a whole or left as it was, with no temporary file
 * remaining. The fixture gives each of its tests a new directory, and its helpers take names
 * relative to it. A test writes through os::writeFileAtomically or os::AtomicFile, then compares
 * contents, mode and the full list of names. A failure comes back as the step reached and an errno
 * value, success as an empty optional.
 */
#include "os/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so it needs a writable string, which afterwards
        // holds the directory's real name.
        std::string pattern = (fs::temp_directory_path() / "atomic_file.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    void write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the caller goes on.
        std::ofstream(path(name)) << text;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(path(name));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The names in the directory, hidden ones included.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    static mode_t modeOf(const std::string& file) {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        // Drops the file type bits, leaving the permissions with the set-id and sticky bits.
        return info.st_mode & 07777;
    }

    fs::path dir;
};

TEST_F(AtomicFileTest, PutsTheFileInPlaceWithTheModeGivenAndNothingBeside) {
    struct Case {
        bool oldFile;
        mode_t mode;
    };
    // The old file gets 0644, which differs from the modes asked for, so a mode carried over from
    // it would show.
    for (const Case c : {Case{false, 0600}, Case{true, 0640}, Case{true, 0755}}) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(dir);
        fs::create_directory(dir);
        if (c.oldFile) {
            write("notes.txt", "the old text, longer than the new one\n");
            ::chmod(path("notes.txt").c_str(), 0644);
        }
        // With this mask a plain creation would turn 0640 into 0600 and 0755 into 0700. The mask
        // belongs to the whole process, so it is put back right after the call.
        const mode_t mask = ::umask(0077);  // the mode given is not masked
        const auto failure = os::writeFileAtomically(path("notes.txt"), "new\n", c.mode);
        ::umask(mask);
        EXPECT_FALSE(failure.has_value());
        EXPECT_EQ(read("notes.txt"), "new\n");
        EXPECT_EQ(modeOf(path("notes.txt")), c.mode);
        EXPECT_EQ(entries(), std::set<std::string>{"notes.txt"});
    }
}

TEST_F(AtomicFileTest, AFailedReplaceLeavesWhatWasThereAndNoTemporaryFile) {
    // A directory with something in it cannot be renamed over.
    fs::create_directory(dir / "keep");
    write("keep/inside", "kept\n");
    const auto failure = os::writeFileAtomically(path("keep"), "new\n", 0600);
    ASSERT_TRUE(failure.has_value());
    // By this step the temporary file has been made, so the list of names below shows that it was
    // removed again.
    EXPECT_EQ(failure->step, os::AtomicFile::Step::Replace);
    EXPECT_NE(failure->error, 0);
    EXPECT_TRUE(fs::is_directory(dir / "keep"));
    EXPECT_EQ(read("keep/inside"), "kept\n");
    EXPECT_EQ(entries(), std::set<std::string>{"keep"});
}

TEST_F(AtomicFileTest, AFileNotCommittedIsRemovedAndTheOldOneStays) {
    write("notes.txt", "old\n");
    {
        // No commit is made, so the end of this block, where the destructor runs, must remove the
        // temporary file.
        os::AtomicFile file(path("notes.txt"));
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file.write("half of the new"));
        // While it is made it can be opened by its temporary name.
        EXPECT_EQ(::access(file.tempPath().c_str(), R_OK), 0);
    }
    EXPECT_EQ(read("notes.txt"), "old\n");
    EXPECT_EQ(entries(), std::set<std::string>{"notes.txt"});
}

TEST_F(AtomicFileTest, ADirectoryThatIsNotThereFailsAtCreation) {
    const auto failure = os::writeFileAtomically(path("missing/notes.txt"), "new\n", 0600);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->step, os::AtomicFile::Step::Create);
    EXPECT_EQ(failure->error, ENOENT);
    EXPECT_TRUE(entries().empty());
}

TEST(DirectoryOf, IsTheDirectoryPartOfAPath) {
    EXPECT_EQ(os::directoryOf("notes.txt"), ".");
    EXPECT_EQ(os::directoryOf("/notes.txt"), "/");
    EXPECT_EQ(os::directoryOf("a/b/notes.txt"), "a/b");
}

}  // namespace
