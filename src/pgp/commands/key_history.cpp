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

KeyHistory parseKeyHistory(std::string_view listing) {
    KeyHistory h;
    enum class Under { Nothing, Key, UserId, SubKey } under = Under::Nothing;
    bool keySeen = false;
    size_t start = 0;
    while (start < listing.size()) {
        size_t eol = std::min(listing.find('\n', start), listing.size());
        auto f = splitFields(listing.substr(start, eol - start), ':');
        start = eol + 1;
        const std::string& type = f[0];
        if (type == "pub") {
            if (keySeen) {
                break;  // the first key only
            }
            keySeen = true;
            under = Under::Key;
        } else if (!keySeen) {
            continue;
        } else if (type == "fpr") {
            if (under == Under::Key && h.fingerprint.empty()) {
                h.fingerprint = field(f, 10);
            } else if (under == Under::SubKey && h.subKeys.back().fingerprint.empty()) {
                h.subKeys.back().fingerprint = field(f, 10);
            }
        } else if (type == "uid" || type == "uat") {
            under = Under::UserId;
        } else if (type == "sub") {
            h.subKeys.emplace_back();
            under = Under::SubKey;
        } else if ((type == "rev" || type == "sig") && verifiedWithIssuer(f)) {
            if (under == Under::Key && type == "rev" && classIs(f, "20")) {
                h.revocations.push_back(revocationOf(f));
            } else if (under == Under::SubKey && type == "rev" && classIs(f, "28")) {
                h.subKeys.back().revocations.push_back(revocationOf(f));
            } else if (under == Under::SubKey && type == "sig" && classIs(f, "18")) {
                h.subKeys.back().bindings.push_back(seconds(field(f, 6)));
            }
        }
    }
    return h;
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
