/*
 * Checks how the version 3 key blocks of a keyring are carried over when gpg has rewritten it.
 * Tiny keyrings are assembled byte by byte, and keepVersion3 gets the contents before and after.
 */
#include "pgp/keydir/version3_blocks.h"

#include <gtest/gtest.h>

#include <string>

namespace pgp {
namespace {

// A key block: an old-format key packet of `version`, then a user id.
std::string block(int version, char mark) {
    std::string body = std::string(1, static_cast<char>(version)) + std::string(9, mark);
    std::string uid = std::string("user ") + mark;
    // 0x99 is a key packet with a two-byte length, here 0 and 10; 0xb4 is a user id with a
    // one-byte length. The zero byte is built separately, since a C string would end at it.
    return "\x99" + std::string(1, '\0') + static_cast<char>(body.size()) + body + "\xb4" +
           static_cast<char>(uid.size()) + uid;
}

TEST(KeepVersion3Test, KeepsEachOldBlockOnceWhatEverGpgWrote) {
    const std::string v3a = block(3, 'a'), v3b = block(3, 'b'), v4c = block(4, 'c'),
                      v4d = block(4, 'd');
    struct Case {
        const char* what;
        std::string before, after, kept;
    };
    // Missing version 3 blocks go to the end in their old order; version 4 blocks that disappeared
    // stay gone.
    const Case cases[] = {
        {"gpg dropped both", v3a + v4c + v3b, v4c + v4d, v4c + v4d + v3a + v3b},
        {"gpg kept one", v3a + v4c + v3b, v3b + v4c, v3b + v4c + v3a},
        {"written twice before", v3a + v3a, v4c, v4c + v3a},
        {"no old blocks", v4c, v4d, v4d},
        {"before not a keyring", "garbage", v4c, v4c},
        {"after not a keyring", v3a, "garbage", "garbage" + v3a},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keepVersion3(c.before, c.after), c.kept) << c.what;
    }
}

}  // namespace
}  // namespace pgp
