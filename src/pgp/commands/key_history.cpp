#include "pgp/commands/key_history.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "pgp/base/text.h"
#include "pgp/keydir/session.h"

namespace pgp {

namespace {

const std::string& field(const std::vector<std::string>& f, size_t n) {
    static const std::string kNone;
    return n - 1 < f.size() ? f[n - 1] : kNone;
}

long long seconds(const std::string& s) {
    long long value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size() ? value : -1;
}

// A signature record that counts: gpg verified it ('!') and it names its
// issuer.
bool verifiedWithIssuer(const std::vector<std::string>& f) {
    const std::string& issuer = field(f, 5);
    return field(f, 2) == "!" && !issuer.empty() &&
           issuer.find_first_not_of('0') != std::string::npos && seconds(field(f, 6)) >= 0;
}

// The class field: "20x" or "20x,02", the signature class in hex, then after
// a comma the revocation's reason code in hex when it gives one.
Revocation revocationOf(const std::vector<std::string>& f) {
    Revocation r;
    r.created = seconds(field(f, 6));
    const std::string& sigClass = field(f, 11);
    size_t comma = sigClass.find(',');
    if (comma != std::string::npos) {
        int code = 0;
        const char* begin = sigClass.data() + comma + 1;
        const char* end = sigClass.data() + sigClass.size();
        auto [at, error] = std::from_chars(begin, end, code, 16);
        if (error == std::errc() && at == end && at != begin) {
            r.reason = code;
        }
    }
    return r;
}

bool classIs(const std::vector<std::string>& f, std::string_view sigClass) {
    return startsWith(field(f, 11), sigClass);
}

// The earliest revocation that stops a signature made at `made`: a hard one
// stops every signature; a soft one those made at its date or later.
std::optional<Revocation> stoppingRevocation(const std::vector<Revocation>& revocations,
                                             long long made) {
    std::optional<Revocation> soft;
    for (const auto& r : revocations) {
        if (r.hard()) {
            return r;
        }
        if (r.created <= made && (!soft || r.created < soft->created)) {
            soft = r;
        }
    }
    return soft;
}

std::optional<KeyObjection> objectionOfRevocation(const std::vector<Revocation>& revocations,
                                                  long long made, bool subKey) {
    auto r = stoppingRevocation(revocations, made);
    if (!r) {
        return std::nullopt;
    }
    KeyObjection o;
    o.kind = r->hard() ? KeyObjection::Kind::HardRevoked : KeyObjection::Kind::RevokedBefore;
    o.subKey = subKey;
    o.reason = r->reason;
    o.since = r->created;
    return o;
}

}  // namespace

namespace {

// Reads the records of a colon listing, in order, into the history of its
// first key. A signature or fingerprint record belongs to the key, user id
// or subkey record last before it.
class KeyHistoryReader {
  public:
    // Takes one record; false once the record begins a second key.
    bool take(const std::vector<std::string>& f) {
        const std::string& type = f[0];
        if (type == "pub") {
            if (under_ != Under::Nothing) {
                return false;
            }
            under_ = Under::Key;
        } else if (under_ == Under::Nothing) {
            return true;  // nothing before the first key counts
        } else if (type == "fpr") {
            takeFingerprint(field(f, 10));
        } else if (type == "uid" || type == "uat") {
            under_ = Under::UserId;
        } else if (type == "sub") {
            history_.subKeys.emplace_back();
            under_ = Under::SubKey;
        } else if ((type == "rev" || type == "sig") && verifiedWithIssuer(f)) {
            takeSignature(f);
        }
        return true;
    }

    const KeyHistory& history() const { return history_; }

  private:
    enum class Under { Nothing, Key, UserId, SubKey };

    // The first fingerprint after a key or subkey is its own.
    void takeFingerprint(const std::string& fingerprint) {
        if (under_ == Under::Key && history_.fingerprint.empty()) {
            history_.fingerprint = fingerprint;
        } else if (under_ == Under::SubKey && history_.subKeys.back().fingerprint.empty()) {
            history_.subKeys.back().fingerprint = fingerprint;
        }
    }

    // A key's revocation, a subkey's revocation or a subkey's binding; any
    // other signature (on a user id, say) tells nothing of when the key signs.
    void takeSignature(const std::vector<std::string>& f) {
        bool revocation = f[0] == "rev";
        if (under_ == Under::Key && revocation && classIs(f, "20")) {
            history_.revocations.push_back(revocationOf(f));
        } else if (under_ == Under::SubKey && revocation && classIs(f, "28")) {
            history_.subKeys.back().revocations.push_back(revocationOf(f));
        } else if (under_ == Under::SubKey && !revocation && classIs(f, "18")) {
            history_.subKeys.back().bindings.push_back(seconds(field(f, 6)));
        }
    }

    KeyHistory history_;
    Under under_ = Under::Nothing;
};

}  // namespace

KeyHistory parseKeyHistory(std::string_view listing) {
    KeyHistoryReader reader;
    for (size_t start = 0; start < listing.size();) {
        size_t eol = std::min(listing.find('\n', start), listing.size());
        if (!reader.take(splitFields(listing.substr(start, eol - start), ':'))) {
            break;  // the first key only
        }
        start = eol + 1;
    }
    return reader.history();
}

std::optional<KeyObjection> objectionTo(const KeyHistory& history, const std::string& signingKey,
                                        long long made) {
    if (auto o = objectionOfRevocation(history.revocations, made, false)) {
        return o;
    }
    if (signingKey.empty() || signingKey == history.fingerprint) {
        return std::nullopt;
    }
    auto sub = std::find_if(history.subKeys.begin(), history.subKeys.end(),
                            [&](const SubKeyHistory& s) { return s.fingerprint == signingKey; });
    if (sub == history.subKeys.end()) {
        KeyObjection o;
        o.kind = KeyObjection::Kind::NotYetBound;
        o.subKey = true;
        return o;
    }
    if (auto o = objectionOfRevocation(sub->revocations, made, true)) {
        return o;
    }
    auto first = std::min_element(sub->bindings.begin(), sub->bindings.end());
    if (first == sub->bindings.end() || made < *first) {
        KeyObjection o;
        o.kind = KeyObjection::Kind::NotYetBound;
        o.subKey = true;
        o.since = first == sub->bindings.end() ? 0 : *first;
        return o;
    }
    return std::nullopt;
}

void judgeByKeyHistory(Session& session, VerifyResult& verify) {
    std::map<std::string, KeyHistory> histories;
    for (auto& s : verify.signatures) {
        bool bySubKey = !s.signingKey.empty() && s.signingKey != s.fingerprint;
        if (s.verdict != Verdict::Good || s.fingerprint.empty() || (!s.keyRevoked && !bySubKey)) {
            continue;
        }
        auto known = histories.find(s.fingerprint);
        if (known == histories.end()) {
            GpgJob job;
            job.args = {"--check-sigs", "--", s.fingerprint};
            auto out = session.gpg(Rings::WithSecret).run(job);
            known = histories.emplace(s.fingerprint, parseKeyHistory(out.output)).first;
        }
        if (known->second.fingerprint != s.fingerprint) {
            continue;  // gpg did not list the key it has just checked with
        }
        if (auto o = objectionTo(known->second, s.signingKey, seconds(s.created))) {
            s.verdict = Verdict::Invalid;
            s.objection = o;
        }
    }
}

}  // namespace pgp
