/*
 * Turns the status lines of one gpg run into typed records. Each handler's take() sees the lines
 * one at a time, writes the ones it knows into its own record and passes over the rest. Some lines
 * depend on earlier ones: a signature's details go to the signature opened last, and missing
 * secret keys are weighed against the recipients listed so far. Lines must therefore come in gpg's
 * order, and a handler serves one run, since nothing resets its record.
 */
#include "pgp/gpg/gpg_results.h"

#include <cstdlib>
#include <iterator>
#include <optional>

#include "pgp/base/text.h"

namespace pgp {

namespace {

// What the lines about passphrases say: which key asks for one (or that a
// passphrase alone encrypts), and whether the one given was wrong. False for
// any other line.
bool takePassphraseLine(const StatusLine& line, RunStatus& r) {
    switch (line.status) {
        case Status::BadPassphrase:
            r.badPassphrase = true;
            return true;
        case Status::UseridHint:
            r.hintKeyId = line.arg(0);
            r.hintUserId = line.text(1);
            // A key hint cancels an earlier NEED_PASSPHRASE_SYM. The reverse leaves the old hint
            // in place, so check `symmetric` before using hintKeyId.
            r.symmetric = false;
            return true;
        case Status::NeedPassphraseSym:
            r.symmetric = true;
            return true;
        case Status::NeedPassphrase:
            r.symmetric = false;
            return true;
        default:
            return false;
    }
}

// What the lines about the run's outcome say: its error codes, the key it
// made, a signature that was there already.
void takeOutcomeLine(const StatusLine& line, RunStatus& r) {
    switch (line.status) {
        case Status::Error:
        case Status::Failure: {
            // Argument 0 says where the error arose, argument 1 holds the code. "67108875" becomes
            // 11 and so marks the passphrase as bad; an unreadable code is still recorded, as -1.
            int code = errorCode(line.arg(1));
            r.errors.push_back(code);
            if (code == kBadPassphraseCode) {
                r.badPassphrase = true;
            }
            break;
        }
        case Status::KeyCreated:
            if (!line.arg(1).empty()) {
                r.keyCreated = line.arg(1);
            }
            break;
        case Status::AlreadySigned:
            r.alreadySigned = true;
            break;
        case Status::InvRecp:
            r.invalidRecipient = true;
            break;
        default:
            break;
    }
}

}  // namespace

void RunStatusHandler::take(const StatusLine& line) {
    if (!takePassphraseLine(line, r_)) {
        takeOutcomeLine(line, r_);
    }
}

namespace {

// The validity a TRUST_ line gives the signature's key; nothing for a line
// that is no TRUST_ line.
std::optional<Validity> validityOf(Status status) {
    switch (status) {
        case Status::TrustUltimate:
            return Validity::Ultimate;
        case Status::TrustFully:
            return Validity::Full;
        case Status::TrustMarginal:
            return Validity::Marginal;
        case Status::TrustNever:
            return Validity::Never;
        case Status::TrustUndefined:
            return Validity::Unknown;
        default:
            return std::nullopt;
    }
}

bool isVerdict(Status s) {
    return s == Status::GoodSig || s == Status::BadSig || s == Status::ExpSig ||
           s == Status::ExpKeySig || s == Status::RevKeySig || s == Status::ErrSig;
}

}  // namespace

bool VerifyResult::allGood() const {
    // Without this test the loop would pass data that has no signature at all.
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
        // NotChecked and Invalid do not count as bad, so allGood() and anyBad() can both be false.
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

namespace {

// What a verdict line (GOODSIG, BADSIG, ..., ERRSIG) says of its signature.
void takeVerdict(const StatusLine& line, Signature& s) {
    const Status k = line.status;
    s.keyId = line.arg(0);
    if (k == Status::ErrSig) {
        // ERRSIG has its own layout, with the signature class at 3 and the time at 4. "ERRSIG K 1
        // 8 00 T 9" gives algorithms 1 and 8, created T and errorCode 9, which noPublicKey() looks
        // for.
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
    // An expired or revoked key leaves the verdict Good and sets only its flag, so allGood()
    // accepts it; callers that care must read the flags.
    s.verdict = k == Status::BadSig ? Verdict::Bad : Verdict::Good;
    s.keyExpired = k == Status::ExpKeySig;
    s.keyRevoked = k == Status::RevKeySig;
    // Replaces the Good given above: an expired signature fails allGood() without counting as bad.
    if (k == Status::ExpSig) {
        s.verdict = Verdict::NotChecked;
        s.signatureExpired = true;
    }
}

// What the lines after a verdict add to its signature: the key's validity,
// the signature's details, a revoked key.
void takeDetail(const StatusLine& line, Signature& s) {
    const Status k = line.status;
    if (auto validity = validityOf(k)) {
        s.validity = *validity;
    } else if (k == Status::ValidSig) {
        s.signingKey = line.arg(0);
        // Argument 9 is the primary key's fingerprint; when it is absent, the signing key's own
        // stands in.
        s.fingerprint = line.arg(9).empty() ? line.arg(0) : line.arg(9);
        s.created = line.arg(2);
        s.publicKeyAlgorithm = static_cast<int>(line.number(6));
        s.hashAlgorithm = static_cast<int>(line.number(7));
    } else if (k == Status::KeyRevoked) {
        s.keyRevoked = true;
    }
}

}  // namespace

// `judged_` tells whether a verdict belongs to the open signature. NEWSIG, GOODSIG, VALIDSIG fill
// one entry; another GOODSIG without a NEWSIG finds judged_ set and opens a second. Details that
// come before any signature are dropped.
void VerifyHandler::take(const StatusLine& line) {
    const Status k = line.status;
    if (k == Status::NewSig) {
        r_.signatures.emplace_back();
        judged_ = false;
        return;
    }
    if (isVerdict(k)) {
        if (judged_ || r_.signatures.empty()) {
            r_.signatures.emplace_back();
        }
        judged_ = true;
        takeVerdict(line, current());
        return;
    }
    if (!r_.signatures.empty()) {
        takeDetail(line, current());
    }
}

void DecryptHandler::take(const StatusLine& line) {
    switch (line.status) {
        case Status::EncTo:
            r_.recipients.push_back(line.arg(0));
            break;
        case Status::BeginDecryption:
            r_.encrypted = true;
            break;
        case Status::DecryptionInfo:
            r_.sessionAlgorithm = static_cast<int>(line.number(1));
            // Argument 0 is the MDC method and 2 the AEAD algorithm: "2 9 0" and "0 9 2" both
            // count as protected, "0 9 0" does not.
            r_.integrityProtected = line.number(0) != 0 || line.number(2) != 0;
            break;
        case Status::DecryptionOkay:
            r_.okay = true;
            break;
        case Status::DecryptionFailed:
            r_.failed = true;
            break;
        case Status::BadMdc:
            r_.integrityBroken = true;
            break;
        case Status::NoSecKey:
            // With three ENC_TO lines before it, the first two NO_SECKEY lines compare 1 and 2
            // with 3 and leave the flag false; the third sets it.
            ++missingKeys_;
            r_.noSecretKey = missingKeys_ >= static_cast<int>(r_.recipients.size());
            break;
        case Status::Plaintext:
            if (!r_.literal) {
                takeLiteral(line);
            }
            break;
        default:
            break;
    }
}

void DecryptHandler::takeLiteral(const StatusLine& line) {
    LiteralData literal;
    // The format is a character code in hex: "74" is 116, 't'. Unreadable text gives 0, which like
    // anything outside 1 to 127 falls back to 'b'.
    long format = std::strtol(line.arg(0).c_str(), nullptr, 16);
    literal.format = format > 0 && format < 128 ? static_cast<char>(format) : 'b';
    literal.name = line.text(2);
    r_.literal = std::move(literal);
}

// Looks at the IMPORT_RES counts alone, so IMPORT_OK lines without that summary leave it false.
bool ImportResult::changedAnything() const {
    return imported > 0 || newUserIds > 0 || newSubkeys > 0 || newSignatures > 0 ||
           newRevocations > 0 || secretImported > 0;
}

void ImportHandler::take(const StatusLine& line) {
    const Status k = line.status;
    if (k == Status::ImportOk) {
        r_.keys.push_back({line.arg(1), static_cast<int>(line.number(0))});
    } else if (k == Status::ImportProblem) {
        r_.problems.push_back({static_cast<int>(line.number(0)), line.arg(1)});
    } else if (k == Status::ImportRes) {
        r_.summarised = true;
        // An entry's place here is its argument's index in IMPORT_RES. The null entries skip
        // arguments 3 and 12; dropping one would shift the later counts.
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
