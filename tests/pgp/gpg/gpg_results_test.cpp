// The status parser and each result handler, on status streams recorded
// from gpg 2.2.

#include "pgp/gpg/gpg_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgp/base/text.h"
#include "pgp/gpg/progress_line.h"

namespace pgp {
namespace {

// Every line of `stream` that is a status line, given to each handler.
void feed(const std::string& stream, std::vector<StatusHandler*> handlers) {
    // Lines that do not parse as status lines are skipped; the others reach the handlers in stream
    // order, which matters because later lines add to what earlier ones began.
    for (const auto& raw : splitFields(stream, '\n')) {
        if (auto line = parseStatusLine(raw)) {
            for (auto* h : handlers) {
                h->take(*line);
            }
        }
    }
}

TEST(StatusLineTest, KeywordArgumentsAndEscapedText) {
    // The carriage return at the end is dropped and %25 becomes %. text(1) takes everything from
    // the second argument on, blanks included, where arg gives one word. An argument past the end
    // is empty, and number falls back to its second parameter because the key id is not a number.
    auto line = parseStatusLine("[GNUPG:] GOODSIG 5FFC597215DD0CFE Alice %25 Smith <a@x>\r");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->status, Status::GoodSig);
    EXPECT_EQ(line->arg(0), "5FFC597215DD0CFE");
    EXPECT_EQ(line->text(1), "Alice % Smith <a@x>");
    EXPECT_EQ(line->arg(9), "");
    EXPECT_EQ(line->number(0, -1), -1);
    EXPECT_FALSE(parseStatusLine("gpg: Good signature from \"A\""));
    EXPECT_FALSE(parseStatusLine("[GNUPG:] "));
    // 67108875 is 4 * 2^24 + 11: the high bits hold the source of the error and the low ones its
    // code, so both this and the form with a name come down to 11. Text without leading digits
    // gives -1.
    EXPECT_EQ(errorCode("67108875"), kBadPassphraseCode);
    EXPECT_EQ(errorCode("11_BAD_PASSPHRASE"), kBadPassphraseCode);
    EXPECT_EQ(errorCode("x"), -1);
}

// Two signatures, the second by a key that is not in the keyring.
constexpr const char* kTwoSignatures = R"([GNUPG:] PLAINTEXT 62 1798069402 m.txt
[GNUPG:] PLAINTEXT_LENGTH 6
[GNUPG:] NEWSIG a@x
[GNUPG:] KEY_CONSIDERED CAC58FF5A963AF22EEA4AB3B5FFC597215DD0CFE 0
[GNUPG:] SIG_ID +Qs63J42mifaLz+AKiG8HprQ/to 2026-12-23 1798069402
[GNUPG:] GOODSIG 5FFC597215DD0CFE A <a@x>
[GNUPG:] VALIDSIG CAC58FF5A963AF22EEA4AB3B5FFC597215DD0CFE 2026-12-23 1798069402 0 4 0 22 8 00 CAC58FF5A963AF22EEA4AB3B5FFC597215DD0CFE
[GNUPG:] TRUST_ULTIMATE 0 pgp
[GNUPG:] NEWSIG b@x
[GNUPG:] ERRSIG FF0EA7CC3E60BC5B 22 8 00 1798069402 9 166FB6ED6E722B4F45796C64FF0EA7CC3E60BC5B
[GNUPG:] NO_PUBKEY FF0EA7CC3E60BC5B
)";

// The signature was made 82800 seconds (23 hours) before the key expired. No TRUST line follows,
// so the validity stays Unknown.
constexpr const char* kExpiredKey = R"([GNUPG:] NEWSIG e@x
[GNUPG:] KEYEXPIRED 1577923200
[GNUPG:] EXPKEYSIG 1F754617DA3665C1 E <e@x>
[GNUPG:] VALIDSIG 30ACC916A6E3B27EF1D60B631F754617DA3665C1 2020-01-01 1577840400 0 4 0 22 8 00 30ACC916A6E3B27EF1D60B631F754617DA3665C1
)";

// ERRSIG carries the hash algorithm as its third argument (1) and the reason as its sixth (5), but
// no name, so the user id stays empty.
constexpr const char* kMd5 = R"([GNUPG:] NEWSIG a@x
[GNUPG:] ERRSIG 5FFC597215DD0CFE 22 1 00 1798069402 5 CAC58FF5A963AF22EEA4AB3B5FFC597215DD0CFE
)";

// Without NEWSIG (older gpg): each verdict line starts a signature.
constexpr const char* kNoNewSig = R"([GNUPG:] BADSIG 1111111111111111 Mallory
[GNUPG:] GOODSIG 2222222222222222 Carol
[GNUPG:] TRUST_MARGINAL 0 pgp
)";

TEST(VerifyHandlerTest, OneRecordForEachSignature) {
    struct Expected {
        Verdict verdict;
        std::string keyId, fingerprint, userId;
        int hash, error;
        bool expired;
        Validity validity;
    };
    struct Case {
        const char* what;
        const char* stream;
        std::vector<Expected> signatures;
        bool allGood;
    };
    const std::string a = "CAC58FF5A963AF22EEA4AB3B5FFC597215DD0CFE";
    // In the first stream the good signature takes its hash 8 from VALIDSIG, the other its hash 8
    // and error 9 from ERRSIG. An expired key does not spoil allGood, but an unchecked signature
    // does, and so does having no signature at all. Without NEWSIG, TRUST_MARGINAL belongs to the
    // verdict just before it, Carol's and not Mallory's.
    const Case cases[] = {
        {"two, one key missing",
         kTwoSignatures,
         {{Verdict::Good, "5FFC597215DD0CFE", a, "A <a@x>", 8, 0, false, Validity::Ultimate},
          {Verdict::NotChecked, "FF0EA7CC3E60BC5B", "166FB6ED6E722B4F45796C64FF0EA7CC3E60BC5B", "",
           8, 9, false, Validity::Unknown}},
         false},
        {"expired key",
         kExpiredKey,
         {{Verdict::Good, "1F754617DA3665C1", "30ACC916A6E3B27EF1D60B631F754617DA3665C1", "E <e@x>",
           8, 0, true, Validity::Unknown}},
         true},
        {"md5",
         kMd5,
         {{Verdict::NotChecked, "5FFC597215DD0CFE", a, "", 1, 5, false, Validity::Unknown}},
         false},
        {"no NEWSIG",
         kNoNewSig,
         {{Verdict::Bad, "1111111111111111", "", "Mallory", 0, 0, false, Validity::Unknown},
          {Verdict::Good, "2222222222222222", "", "Carol", 0, 0, false, Validity::Marginal}},
         false},
        {"none", "[GNUPG:] PLAINTEXT 62 0 m.txt\n", {}, false},
    };
    for (const auto& c : cases) {
        VerifyHandler h;
        feed(c.stream, {&h});
        const auto& got = h.result().signatures;
        // Stops on a wrong count, since the loop below indexes both lists with i.
        ASSERT_EQ(got.size(), c.signatures.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            const auto& e = c.signatures[i];
            EXPECT_EQ(got[i].verdict, e.verdict) << c.what << i;
            EXPECT_EQ(got[i].keyId, e.keyId) << c.what << i;
            EXPECT_EQ(got[i].fingerprint, e.fingerprint) << c.what << i;
            EXPECT_EQ(got[i].userId, e.userId) << c.what << i;
            EXPECT_EQ(got[i].hashAlgorithm, e.hash) << c.what << i;
            EXPECT_EQ(got[i].errorCode, e.error) << c.what << i;
            EXPECT_EQ(got[i].keyExpired, e.expired) << c.what << i;
            EXPECT_EQ(got[i].validity, e.validity) << c.what << i;
        }
        EXPECT_EQ(h.result().allGood(), c.allGood) << c.what;
    }
}

TEST(DecryptHandlerTest, RecipientsIntegrityAndLiteralData) {
    struct Case {
        const char* what;
        const char* stream;
        // integrity says that the message carried a check, not that it passed: the tampered row
        // has it true and succeeded false.
        bool succeeded, integrity, noSecretKey;
        std::string literalName;
    };
    // DECRYPTION_OKAY alone is not success: a BADMDC after it makes the result a failure. The last
    // row has no ENC_TO line, yet it counts as encrypted. The %20 in the file name is decoded to a
    // blank.
    const Case cases[] = {
        {"good", R"([GNUPG:] ENC_TO 3808369E7E7522B8 18 0
[GNUPG:] DECRYPTION_KEY 1 2 u
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_INFO 2 9 0
[GNUPG:] PLAINTEXT 62 1798069402 my%20file.txt
[GNUPG:] DECRYPTION_OKAY
[GNUPG:] GOODMDC
[GNUPG:] END_DECRYPTION
)",
         true, true, false, "my file.txt"},
        {"tampered", R"([GNUPG:] ENC_TO 3808369E7E7522B8 18 0
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_INFO 2 9 0
[GNUPG:] PLAINTEXT 62 0 _CONSOLE
[GNUPG:] DECRYPTION_OKAY
[GNUPG:] BADMDC
)",
         false, true, false, "_CONSOLE"},
        {"not for us", R"([GNUPG:] ENC_TO 1111111111111111 18 0
[GNUPG:] ENC_TO 2222222222222222 1 0
[GNUPG:] NO_SECKEY 1111111111111111
[GNUPG:] NO_SECKEY 2222222222222222
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_FAILED
)",
         false, false, true, ""},
        {"no integrity check", R"([GNUPG:] NEED_PASSPHRASE_SYM 7 3 2
[GNUPG:] BEGIN_DECRYPTION
[GNUPG:] DECRYPTION_INFO 0 7
[GNUPG:] ERROR decryption.early_ctb 36
[GNUPG:] DECRYPTION_FAILED
)",
         false, false, false, ""},
    };
    for (const auto& c : cases) {
        DecryptHandler h;
        feed(c.stream, {&h});
        const auto& r = h.result();
        EXPECT_TRUE(r.encrypted) << c.what;
        EXPECT_EQ(r.succeeded(), c.succeeded) << c.what;
        EXPECT_EQ(r.integrityProtected, c.integrity) << c.what;
        EXPECT_EQ(r.noSecretKey, c.noSecretKey) << c.what;
        // Streams without a PLAINTEXT line leave literal unset, and the name is then compared as
        // empty.
        EXPECT_EQ(r.literal ? r.literal->name : "", c.literalName) << c.what;
    }
}

TEST(ImportHandlerTest, KeysProblemsAndTotals) {
    ImportHandler h;
    // The number after IMPORT_OK is a set of flags: 1 is a new key and 16 a secret one, so 17 is
    // both, and 0 means unchanged. In IMPORT_RES, counted from 0, the totals checked below stand
    // at 0 (considered), 1 (without user id), 2 (imported), 4 (unchanged), 8 (revocations), 10
    // (secret imported), 13 (not imported) and 14 (version 3).
    feed(R"([GNUPG:] IMPORT_OK 1 AAAA
[GNUPG:] IMPORT_OK 0 BBBB
[GNUPG:] IMPORT_OK 4 CCCC
[GNUPG:] IMPORT_OK 17 DDDD
[GNUPG:] IMPORT_PROBLEM 1 EEEE
[GNUPG:] IMPORT_RES 5 1 2 0 1 0 0 1 1 1 1 0 0 1 2
)",
         {&h});
    const auto& r = h.result();
    // Four and not five, as the IMPORT_PROBLEM line goes to problems.
    ASSERT_EQ(r.keys.size(), 4u);
    EXPECT_TRUE(r.keys[0].added());
    EXPECT_TRUE(r.keys[1].unchanged());
    EXPECT_TRUE(r.keys[2].updated());
    EXPECT_TRUE(r.keys[3].added() && r.keys[3].secret());
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].fingerprint, "EEEE");
    EXPECT_TRUE(r.summarised);
    EXPECT_EQ(r.considered, 5);
    EXPECT_EQ(r.withoutUserId, 1);
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.unchanged, 1);
    EXPECT_EQ(r.newRevocations, 1);
    EXPECT_EQ(r.secretImported, 1);
    EXPECT_EQ(r.notImported, 1);
    EXPECT_EQ(r.skippedVersion3, 2);
    EXPECT_TRUE(r.changedAnything());

    ImportHandler revocation;
    // Apart from the key considered, only the revocation total is 1; that is enough for a change,
    // though no key was imported.
    feed("[GNUPG:] IMPORT_RES 1 0 0 0 0 0 0 0 1 0 0 0 0 0 0\n", {&revocation});
    EXPECT_TRUE(revocation.result().changedAnything());
    ImportHandler nothing;
    feed("[GNUPG:] IMPORT_OK 0 AAAA\n[GNUPG:] IMPORT_RES 1 0 0 0 1 0 0 0 0 0 0 0 0 0 0\n",
         {&nothing});
    EXPECT_FALSE(nothing.result().changedAnything());
}

TEST(RunStatusHandlerTest, PassPhraseHintsAndErrors) {
    RunStatusHandler h;
    // The error code is the second argument of FAILURE, after the name of the operation, and the
    // fingerprint is the second of KEY_CREATED.
    feed(R"([GNUPG:] USERID_HINT 2FB19F7D9B14F4B9 T %3Ct@e.org>
[GNUPG:] NEED_PASSPHRASE 2FB19F7D9B14F4B9 2FB19F7D9B14F4B9 22 0
[GNUPG:] GET_HIDDEN passphrase.enter
[GNUPG:] FAILURE sign 67108875
[GNUPG:] KEY_CREATED B 0123456789ABCDEF0123456789ABCDEF01234567
)",
         {&h});
    const auto& r = h.result();
    EXPECT_EQ(r.hintKeyId, "2FB19F7D9B14F4B9");
    EXPECT_EQ(r.hintUserId, "T <t@e.org>");
    EXPECT_FALSE(r.symmetric);
    EXPECT_TRUE(r.badPassphrase);
    EXPECT_EQ(r.keyCreated, "0123456789ABCDEF0123456789ABCDEF01234567");

    RunStatusHandler sym;
    // 67108881 is 4 * 2^24 + 17, so its code is 17 and not the 11 of a bad pass phrase.
    feed("[GNUPG:] NEED_PASSPHRASE_SYM 9 3 2\n[GNUPG:] ERROR pkdecrypt_failed 67108881\n", {&sym});
    EXPECT_TRUE(sym.result().symmetric);
    EXPECT_FALSE(sym.result().badPassphrase);
}

TEST(ProgressLineTest, TextGivesPercentAndSize) {
    EXPECT_EQ(ProgressLine::text(50ll << 20, 100ll << 20), "Working: 50% of 100 MB");
    // A total of zero gives 0%, with no division by it.
    EXPECT_EQ(ProgressLine::text(0, 0), "Working: 0% of 0 MB");
}

}  // namespace
}  // namespace pgp
