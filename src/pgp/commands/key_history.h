#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pgp/gpg/gpg_results.h"

// What a key's own signatures say about when it could sign: its revocations
// (with their reason and date) and when each subkey was bound to it, read
// from gpg's check of every signature on the key (--check-sigs). Only
// signatures that gpg verified and that name their issuer count: a claim
// nobody can check says nothing. By the OpenPGP standard a revocation as
// compromised, with no reason, or with a reason other than superseded or
// retired is hard (no signature by the key is good, whenever it was made);
// a soft one (superseded, retired) stops the key from its date on.

namespace pgp {

class Session;

struct Revocation {
    long long created = 0;
    int reason = -1;  // the Reason for Revocation code; -1 when there is none
    bool hard() const { return reason != 1 && reason != 3; }
};

struct SubKeyHistory {
    std::string fingerprint;
    std::vector<long long> bindings;  // when its binding signatures were made
    std::vector<Revocation> revocations;
};

struct KeyHistory {
    std::string fingerprint;
    std::vector<Revocation> revocations;
    std::vector<SubKeyHistory> subKeys;
};

// The history of the first key in a colon listing of --check-sigs.
KeyHistory parseKeyHistory(std::string_view listing);

// Why a signature made at `made` (seconds since the epoch) by the key with
// fingerprint `signingKey` is not good by the key's history; nothing when
// the history allows it.
std::optional<KeyObjection> objectionTo(const KeyHistory& history, const std::string& signingKey,
                                        long long made);

// Every signature that gpg found good is held against its key's history
// where it has to be (gpg says the key is revoked, or a subkey made it), and
// becomes Invalid when that history does not allow it.
void judgeByKeyHistory(Session& session, VerifyResult& verify);

}  // namespace pgp
