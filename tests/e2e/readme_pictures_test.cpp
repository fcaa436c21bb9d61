// The README's pictures (made by scripts/screenshots.sh): every one it shows
// is there, they show the program at work, and no title or line in them
// names a temporary directory of the run that made them.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "harness/files_on_disk.h"

namespace {

using harness::readFile;

const std::string kSource = TAMBRILO_SOURCE_DIR;

TEST(ReadmePictures, ShowTheProgramAtWorkWithoutTemporaryPaths) {
    const std::string readme = readFile(kSource + "/README.md");
    const std::regex picture(R"(!\[[^\]]*\]\((docs/images/[^)]+\.svg)\))");
    std::string shown;
    int pictures = 0;
    for (auto m = std::sregex_iterator(readme.begin(), readme.end(), picture);
         m != std::sregex_iterator(); ++m) {
        ++pictures;
        const std::string svg = readFile(kSource + "/" + (*m)[1].str());
        ASSERT_NE(svg.find("<svg"), std::string::npos) << (*m)[1];
        EXPECT_EQ(svg.find("/tmp/"), std::string::npos) << (*m)[1];
        EXPECT_EQ(svg.find("tambrilo-test-"), std::string::npos) << (*m)[1];
        shown += svg;
    }
    EXPECT_GT(pictures, 0);
    // The file dialog on a directory with files, and the key list of F3
    // with recipients marked.
    for (const char* text : {"File Selection", "letter.txt", "minutes.txt", "Keys of ", "Ins mark",
                             " *  Bob", "Encryption options for "}) {
        EXPECT_NE(shown.find(text), std::string::npos) << text;
    }
}

}  // namespace
