#include "harness/dialog_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The dialogs' records are at their start-up values while a fixture's
// FreshRecords lives, and again once it is gone.
namespace tambrilo {
namespace {

void fillRecords() {
    SelectedFile = "/docs/letter.txt";
    EncryptData = TEncryptData{"bob", KindConventional, 0b11};
    DecryptData = TDecryptData{OutputToScreen, 0b1};
    KeyUserIdData = TKeyUserIdData{"alice", kSecretKeyring};
    SignKeyData = TSignKeyData{"bob", "alice"};
    ExtractKeyData = TKeyUserIdData{"carol", kSecretKeyring};
}

// Every field of the records, in one list.
std::vector<std::string> fields() {
    const auto number = [](std::uint16_t n) { return std::to_string(n); };
    return {SelectedFile,
            EncryptData.Recipients,
            number(EncryptData.KeyKind),
            number(EncryptData.FileOptions),
            number(DecryptData.Output),
            number(DecryptData.FileOptions),
            KeyUserIdData.UserId,
            number(KeyUserIdData.Keyring),
            SignKeyData.SignUserId,
            SignKeyData.OwnUserId,
            ExtractKeyData.UserId,
            number(ExtractKeyData.Keyring)};
}

// As the program starts: no file, public key and public keyrings, nothing typed.
const std::vector<std::string> kStartUp = {"", "", "1", "0", "0", "0", "", "0", "", "", "", "0"};

TEST(DialogRecords, AreFreshWhenMadeAndAgainWhenGone) {
    fillRecords();
    {
        const ::testing_support::DialogRecords fresh;
        EXPECT_EQ(fields(), kStartUp) << "made";
        fillRecords();
    }
    EXPECT_EQ(fields(), kStartUp) << "gone";
}

}  // namespace
}  // namespace tambrilo
