// A key's history read from gpg's colon listing of --check-sigs, and what it
// allows: only verified signatures that name their issuer count, reason
// codes other than superseded and retired are hard, and a subkey signs only
// from its first binding on.

#include "pgp/commands/key_history.h"

#include <gtest/gtest.h>

#include <string>

namespace pgp {
namespace {

// The last 16 digits of each fingerprint are the key id in the pub and sub lines of listing(), so
// change them together.
const std::string kPrimary = "75D3D54C17277A3A93A17E2577B64E375E0BFF56";
const std::string kSub = "21A2398D0742FBCFC7A0042D37D8AE0DA995172A";
// Midnight UTC on the first day of January to April 2020, in seconds.
constexpr long long kJan = 1577836800, kFeb = 1580515200, kMar = 1583020800, kApr = 1585699200;

// A listing of the key, its user id and its subkey, with `primaryRevocations`
// under the key and `subKeyLines` under the subkey.
std::string listing(const std::string& primaryRevocations, const std::string& subKeyLines) {
    // A record belongs to the key, user id or subkey it follows, so the place of the two arguments
    // decides whose they are. The fixed rev line under the user id, class 30x with reason 20, is
    // in every listing: a reader that took it for the key's own would raise an objection even in
    // the rows that expect none.
    return "tru::1:1798260180:0:3:1:5\n"
           "pub:r:255:22:77B64E375E0BFF56:1577836800:::-:::sc:::::ed25519:::0:\n"
           "fpr:::::::::" +
           kPrimary + ":\n" + primaryRevocations +
           "uid:r::::1577836800::99::Dave <dave@example.org>::::::::::0:\n"
           "sig:!::22:77B64E375E0BFF56:1577836800::::Dave:13x::" +
           kPrimary +
           ":::8:\n"
           "rev:!::22:77B64E375E0BFF56:1583020800::::Dave:30x,20::" +
           kPrimary +
           ":::8:\n"
           "sub:u:255:22:37D8AE0DA995172A:1577836800::::::s:::::ed25519::\n"
           "fpr:::::::::" +
           kSub + ":\n" + subKeyLines;
}

std::string record(const std::string& type, const std::string& check, const std::string& issuer,
                   long long when, const std::string& sigClass) {
    // Fields are told apart by position, so the empty ones between colons must stay. The issuer's
    // key id is field 5, the class with its reason code field 11. Field 13 holds kPrimary even
    // when issuer is empty, so an empty key id alone makes a record one without an issuer.
    return type + ":" + check + "::22:" + issuer + ":" + std::to_string(when) +
           "::::Dave:" + sigClass + "::" + kPrimary + ":::8:\n";
}

const std::string kIssuer = "77B64E375E0BFF56";
// Built from kIssuer and kPrimary at start-up, so it must stay below them: within one file such
// strings are initialised in the order they are written.
const std::string kBinding = record("sig", "!", kIssuer, kJan, "18x");

TEST(KeyHistoryTest, ReadsRevocationsAndBindingsThatCount) {
    // The one record that counts is dated March and the others February, so a wrongly kept one
    // shows both in the size and in the date.
    std::string primary = record("rev", "!", kIssuer, kMar, "20x,01") +
                          record("rev", "-", kIssuer, kFeb, "20x,02") +  // does not verify
                          record("rev", "!", "", kFeb, "20x,02") +       // names no issuer
                          record("rev", "!", "0000000000000000", kFeb, "20x,02") +
                          record("rev", "?", kIssuer, kFeb, "20x");  // its key is missing
    // The last binding, marked %, is dated a second before kJan; if it counted, the list of
    // bindings would have a third entry. The 28x record goes to the subkey's revocations, not to
    // its bindings.
    std::string sub = kBinding + record("sig", "!", kIssuer, kMar, "18x") +
                      record("rev", "!", kIssuer, kApr, "28x,03") +
                      record("sig", "%", kIssuer, kJan - 1, "18x");
    KeyHistory h = parseKeyHistory(listing(primary, sub));
    EXPECT_EQ(h.fingerprint, kPrimary);
    ASSERT_EQ(h.revocations.size(), 1u);  // the user id's revocation is not the key's
    EXPECT_EQ(h.revocations[0].created, kMar);
    EXPECT_EQ(h.revocations[0].reason, 1);
    ASSERT_EQ(h.subKeys.size(), 1u);
    EXPECT_EQ(h.subKeys[0].fingerprint, kSub);
    EXPECT_EQ(h.subKeys[0].bindings, (std::vector<long long>{kJan, kMar}));
    ASSERT_EQ(h.subKeys[0].revocations.size(), 1u);
    EXPECT_EQ(h.subKeys[0].revocations[0].reason, 3);
}

struct ObjectionCase {
    const char* what;
    std::string primary;  // revocation records under the key
    std::string sub;      // records under the subkey
    std::string signer;
    long long made;
    // Empty when no objection is expected.
    std::optional<KeyObjection::Kind> kind;
    // True when the objection is about the subkey itself; a subkey that signs under a revoked
    // primary key gives false.
    bool subKey = false;
};

void PrintTo(const ObjectionCase& c, std::ostream* out) {
    *out << c.what;
}

class Objections : public ::testing::TestWithParam<ObjectionCase> {};

TEST_P(Objections, FollowTheStandard) {
    const auto& c = GetParam();
    auto o = objectionTo(parseKeyHistory(listing(c.primary, c.sub)), c.signer, c.made);
    // Stops here on a mismatch, since *c.kind below needs a value whenever o has one.
    ASSERT_EQ(o.has_value(), c.kind.has_value());
    if (o) {
        EXPECT_EQ(o->kind, *c.kind);
        EXPECT_EQ(o->subKey, c.subKey);
    }
}

using Kind = KeyObjection::Kind;

// For reasons 01 and 03 the dates decide: with a revocation at kMar, a signature made at kFeb
// stands, while one made at kApr or in the very second of the revocation does not. The other
// reasons, and a missing one, object to the signature at kFeb too. A subkey bound only at kMar is
// NotYetBound for a signature at kFeb, and so is a fingerprint that the listing lacks.
INSTANTIATE_TEST_SUITE_P(
    KeyHistoryTest, Objections,
    ::testing::Values(
        ObjectionCase{"no history", "", kBinding, kPrimary, kFeb, std::nullopt},
        ObjectionCase{"compromised, signed before", record("rev", "!", kIssuer, kMar, "20x,02"),
                      kBinding, kPrimary, kFeb, Kind::HardRevoked},
        ObjectionCase{"no reason code", record("rev", "!", kIssuer, kMar, "20x,00"), kBinding,
                      kPrimary, kFeb, Kind::HardRevoked},
        ObjectionCase{"no reason subpacket", record("rev", "!", kIssuer, kMar, "20x"), kBinding,
                      kPrimary, kFeb, Kind::HardRevoked},
        ObjectionCase{"a reason the standard does not name",
                      record("rev", "!", kIssuer, kMar, "20x,64"), kBinding, kPrimary, kFeb,
                      Kind::HardRevoked},
        ObjectionCase{"user id no longer valid, on a key",
                      record("rev", "!", kIssuer, kMar, "20x,20"), kBinding, kPrimary, kFeb,
                      Kind::HardRevoked},
        ObjectionCase{"superseded, signed before", record("rev", "!", kIssuer, kMar, "20x,01"),
                      kBinding, kPrimary, kFeb, std::nullopt},
        ObjectionCase{"superseded, signed after", record("rev", "!", kIssuer, kMar, "20x,01"),
                      kBinding, kPrimary, kApr, Kind::RevokedBefore},
        ObjectionCase{"retired, signed that second", record("rev", "!", kIssuer, kMar, "20x,03"),
                      kBinding, kPrimary, kMar, Kind::RevokedBefore},
        ObjectionCase{"compromised, not verified", record("rev", "-", kIssuer, kMar, "20x,02"),
                      kBinding, kPrimary, kFeb, std::nullopt},
        ObjectionCase{"compromised, no issuer", record("rev", "!", "", kMar, "20x,02"), kBinding,
                      kPrimary, kFeb, std::nullopt},
        ObjectionCase{"key revoked, subkey signs", record("rev", "!", kIssuer, kMar, "20x,02"),
                      kBinding, kSub, kFeb, Kind::HardRevoked},
        ObjectionCase{"subkey bound before", "", kBinding, kSub, kFeb, std::nullopt},
        ObjectionCase{"subkey bound later", "", record("sig", "!", kIssuer, kMar, "18x"), kSub,
                      kFeb, Kind::NotYetBound, true},
        ObjectionCase{"subkey's binding not verified", "", record("sig", "-", kIssuer, kJan, "18x"),
                      kSub, kFeb, Kind::NotYetBound, true},
        ObjectionCase{"subkey revoked as compromised", "",
                      kBinding + record("rev", "!", kIssuer, kApr, "28x,02"), kSub, kFeb,
                      Kind::HardRevoked, true},
        ObjectionCase{"subkey retired, signed before", "",
                      kBinding + record("rev", "!", kIssuer, kApr, "28x,03"), kSub, kFeb,
                      std::nullopt},
        ObjectionCase{"a subkey the listing lacks", "", kBinding,
                      "0000000000000000000000000000000000000000", kFeb, Kind::NotYetBound, true}));

}  // namespace
}  // namespace pgp
