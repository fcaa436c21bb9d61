#include "harness/dialog_records.h"

#include <gtest/gtest.h>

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

void expectStartUpValues(const char* when) {
    EXPECT_EQ(SelectedFile, "") << when;
    EXPECT_EQ(EncryptData.Recipients, "") << when;
    EXPECT_EQ(EncryptData.KeyKind, KindPublicKey) << when;
    EXPECT_EQ(EncryptData.FileOptions, 0) << when;
    EXPECT_EQ(DecryptData.Output, OutputToDisk) << when;
    EXPECT_EQ(DecryptData.FileOptions, 0) << when;
    EXPECT_EQ(KeyUserIdData.UserId, "") << when;
    EXPECT_EQ(KeyUserIdData.Keyring, kPublicKeyring) << when;
    EXPECT_EQ(SignKeyData.SignUserId, "") << when;
    EXPECT_EQ(SignKeyData.OwnUserId, "") << when;
    EXPECT_EQ(ExtractKeyData.UserId, "") << when;
    EXPECT_EQ(ExtractKeyData.Keyring, kPublicKeyring) << when;
}

TEST(DialogRecords, AreFreshWhenMadeAndAgainWhenGone) {
    fillRecords();
    {
        const ::testing_support::DialogRecords fresh;
        expectStartUpValues("made");
        fillRecords();
    }
    expectStartUpValues("gone");
}

}  // namespace
}  // namespace tambrilo
