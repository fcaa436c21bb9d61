#include "pgp/gpg/gpg_results.h"

#include <cstdlib>
#include <iterator>

#include "pgp/base/text.h"

namespace pgp {

void RunStatusHandler::take(const StatusLine& line) {
    const std::string& k = line.keyword;
    if (k == "BAD_PASSPHRASE") {
        r_.badPassphrase = true;
    } else if (k == "ERROR" || k == "FAILURE") {
        int code = errorCode(line.arg(1));
        r_.errors.push_back(code);
        if (code == kBadPassphraseCode) {
            r_.badPassphrase = true;
        }
    } else if (k == "KEY_CREATED" && !line.arg(1).empty()) {
        r_.keyCreated = line.arg(1);
    } else if (k == "ALREADY_SIGNED") {
        r_.alreadySigned = true;
    } else if (k == "USERID_HINT") {
        r_.hintKeyId = line.arg(0);
        r_.hintUserId = line.text(1);
        r_.symmetric = false;
    } else if (k == "NEED_PASSPHRASE_SYM") {
        r_.symmetric = true;
    } else if (k == "NEED_PASSPHRASE") {
        r_.symmetric = false;
    }
}

namespace {

Validity validityOf(const std::string& keyword) {
    if (keyword == "TRUST_ULTIMATE") {
        return Validity::Ultimate;
    }
    if (keyword == "TRUST_FULLY") {
        return Validity::Full;
    }
    if (keyword == "TRUST_MARGINAL") {
        return Validity::Marginal;
    }
    if (keyword == "TRUST_NEVER") {
        return Validity::Never;
    }
    return Validity::Unknown;
}

bool isVerdict(const std::string& k) {
    return k == "GOODSIG" || k == "BADSIG" || k == "EXPSIG" || k == "EXPKEYSIG" ||
           k == "REVKEYSIG" || k == "ERRSIG";
}

}  // namespace

bool VerifyResult::allGood() const {
    if (signatures.empty()) {
        return false;
    }
    for (const auto& s : signatures) {
        if (s.verdict != Verdict::Good) {
            return false;
        }
    }
    return true;
}

bool VerifyResult::anyBad() const {
    for (const auto& s : signatures) {
        if (s.verdict == Verdict::Bad) {
            return true;
        }
    }
    return false;
}

// gpg starts each signature with NEWSIG; a verdict line without one (older
// versions) starts the next signature too.
Signature& VerifyHandler::current() {
    if (r_.signatures.empty()) {
        r_.signatures.emplace_back();
    }
    return r_.signatures.back();
}

void VerifyHandler::take(const StatusLine& line) {
    const std::string& k = line.keyword;
    if (k == "NEWSIG") {
        r_.signatures.emplace_back();
        judged_ = false;
        return;
    }
    if (isVerdict(k)) {
        if (judged_ || r_.signatures.empty()) {
            r_.signatures.emplace_back();
        }
        judged_ = true;
        Signature& s = current();
        s.keyId = line.arg(0);
        if (k == "ERRSIG") {
            s.verdict = Verdict::NotChecked;
            s.publicKeyAlgorithm = static_cast<int>(line.number(1));
            s.hashAlgorithm = static_cast<int>(line.number(2));
            s.created = line.arg(4);
            s.errorCode = static_cast<int>(line.number(5, -1));
            if (line.arg(6).size() > 1) {
                s.fingerprint = line.arg(6);
            }
            return;
        }
        s.userId = line.text(1);
        s.verdict = k == "BADSIG" ? Verdict::Bad : Verdict::Good;
        s.keyExpired = k == "EXPKEYSIG";
        s.keyRevoked = k == "REVKEYSIG";
        if (k == "EXPSIG") {
            s.verdict = Verdict::NotChecked;
            s.signatureExpired = true;
        }
        return;
    }
    if (r_.signatures.empty()) {
        return;
    }
    Signature& s = current();
    if (k == "VALIDSIG") {
        s.signingKey = line.arg(0);
        s.fingerprint = line.arg(9).empty() ? line.arg(0) : line.arg(9);
        s.created = line.arg(2);
        s.publicKeyAlgorithm = static_cast<int>(line.number(6));
        s.hashAlgorithm = static_cast<int>(line.number(7));
    } else if (startsWith(k, "TRUST_")) {
        s.validity = validityOf(k);
    } else if (k == "KEYREVOKED") {
        s.keyRevoked = true;
    }
}

void DecryptHandler::take(const StatusLine& line) {
    const std::string& k = line.keyword;
    if (k == "ENC_TO") {
        r_.recipients.push_back(line.arg(0));
    } else if (k == "BEGIN_DECRYPTION") {
        r_.encrypted = true;
    } else if (k == "DECRYPTION_INFO") {
        r_.sessionAlgorithm = static_cast<int>(line.number(1));
        r_.integrityProtected = line.number(0) != 0 || line.number(2) != 0;
    } else if (k == "DECRYPTION_OKAY") {
        r_.okay = true;
    } else if (k == "DECRYPTION_FAILED") {
        r_.failed = true;
    } else if (k == "BADMDC") {
        r_.integrityBroken = true;
    } else if (k == "NO_SECKEY") {
        ++missingKeys_;
        r_.noSecretKey = missingKeys_ >= static_cast<int>(r_.recipients.size());
    } else if (k == "PLAINTEXT" && !r_.literal) {
        LiteralData literal;
        long format = std::strtol(line.arg(0).c_str(), nullptr, 16);
        literal.format = format > 0 && format < 128 ? static_cast<char>(format) : 'b';
        literal.name = line.text(2);
        r_.literal = std::move(literal);
    }
}

bool ImportResult::changedAnything() const {
    return imported > 0 || newUserIds > 0 || newSubkeys > 0 || newSignatures > 0 ||
           newRevocations > 0 || secretImported > 0;
}

void ImportHandler::take(const StatusLine& line) {
    const std::string& k = line.keyword;
    if (k == "IMPORT_OK") {
        r_.keys.push_back({line.arg(1), static_cast<int>(line.number(0))});
    } else if (k == "IMPORT_PROBLEM") {
        r_.problems.push_back({static_cast<int>(line.number(0)), line.arg(1)});
    } else if (k == "IMPORT_RES") {
        r_.summarised = true;
        long* fields[] = {&r_.considered, &r_.withoutUserId,  &r_.imported,
                          nullptr,        &r_.unchanged,      &r_.newUserIds,
                          &r_.newSubkeys, &r_.newSignatures,  &r_.newRevocations,
                          &r_.secretRead, &r_.secretImported, &r_.secretUnchanged,
                          nullptr,        &r_.notImported,    &r_.skippedVersion3};
        for (size_t i = 0; i < std::size(fields); ++i) {
            if (fields[i] != nullptr) {
                *fields[i] = line.number(i);
            }
        }
    }
}

}  // namespace pgp
