#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pgp/gpg/gpg_status.h"

// What one gpg run reports, as records with types: each operation's handler
// takes the run's status lines and fills its record. Commands read these
// records, never status text.

namespace pgp {

// Lines that any run may give: errors, a refused pass phrase, a new key, and
// what gpg's questions are about.
struct RunStatus {
    bool badPassphrase = false;
    bool alreadySigned = false;
    std::optional<std::string> keyCreated;  // fingerprint
    std::vector<int> errors;                // codes of ERROR and FAILURE lines
    // A recipient gpg would not encrypt to (INV_RECP): not found, revoked,
    // expired, switched off, not valid, not for encryption.
    bool invalidRecipient = false;
    // The key that the next pass-phrase question is for: its key id and user
    // id; `symmetric` when the question is for a message's own pass phrase.
    std::string hintKeyId, hintUserId;
    bool symmetric = false;
};

class RunStatusHandler final : public StatusHandler {
  public:
    void take(const StatusLine& line) override;
    const RunStatus& result() const { return r_; }

  private:
    RunStatus r_;
};

// Invalid: the signature itself verifies, yet its key did not stand behind it
// when it was made (revoked, or a subkey not bound to its key yet).
enum class Verdict { Good, Bad, NotChecked, Invalid };
enum class Validity { Unknown, Never, Marginal, Full, Ultimate };

// Why a signature that verifies is not good all the same, from the history
// of its key: a revocation, or a subkey bound to its key only later.
struct KeyObjection {
    enum class Kind { HardRevoked, RevokedBefore, NotYetBound };
    Kind kind = Kind::HardRevoked;
    bool subKey = false;  // the signing subkey's own revocation or binding
    int reason = -1;      // the revocation's reason code; -1 when it gives none
    long long since = 0;  // when the revocation or the binding was made
};

struct Signature {
    Verdict verdict = Verdict::NotChecked;
    std::string keyId;
    std::string fingerprint;  // of the primary key
    std::string signingKey;   // the fingerprint of the key that made it (a subkey's, say)
    std::string userId;
    std::string created;  // seconds since the epoch
    int publicKeyAlgorithm = 0;
    int hashAlgorithm = 0;
    bool keyExpired = false;  // a good signature by a key that has expired since
    bool keyRevoked = false;  // ... or been revoked since
    bool signatureExpired = false;
    Validity validity = Validity::Unknown;
    int errorCode = 0;                      // why it was not checked (gpg's code)
    std::optional<KeyObjection> objection;  // why an Invalid verdict was given

    bool noPublicKey() const { return verdict == Verdict::NotChecked && errorCode == 9; }
};

struct VerifyResult {
    std::vector<Signature> signatures;
    bool allGood() const;
    bool anyBad() const;
};

class VerifyHandler final : public StatusHandler {
  public:
    void take(const StatusLine& line) override;
    const VerifyResult& result() const { return r_; }

  private:
    Signature& current();
    VerifyResult r_;
    bool judged_ = false;  // the current signature has its verdict line
};

struct LiteralData {
    char format = 'b';  // 'b' binary, 't' text, 'u' UTF-8 text
    std::string name;   // as stored, "_CONSOLE" for a message for the eyes only
    bool eyesOnly() const { return name == "_CONSOLE"; }
};

struct DecryptResult {
    bool encrypted = false;               // gpg started decrypting
    std::vector<std::string> recipients;  // key ids the message is encrypted to
    int sessionAlgorithm = 0;
    bool integrityProtected = false;  // an MDC or AEAD guards the text
    bool okay = false;                // DECRYPTION_OKAY
    bool failed = false;              // DECRYPTION_FAILED
    bool integrityBroken = false;     // BADMDC
    bool noSecretKey = false;         // none of the recipients' secret keys is here
    std::optional<LiteralData> literal;

    bool succeeded() const { return okay && !failed && !integrityBroken; }
};

class DecryptHandler final : public StatusHandler {
  public:
    void take(const StatusLine& line) override;
    const DecryptResult& result() const { return r_; }

  private:
    void takeLiteral(const StatusLine& line);

    DecryptResult r_;
    int missingKeys_ = 0;
};

struct ImportedKey {
    std::string fingerprint;
    int flags = 0;  // GnuPG's IMPORT_OK reasons
    bool added() const { return (flags & 1) != 0; }
    bool updated() const { return (flags & 0x0e) != 0 && !added(); }
    bool unchanged() const { return (flags & 0x0f) == 0; }
    bool secret() const { return (flags & 16) != 0; }
};

struct ImportProblem {
    int reason = 0;  // 1 invalid certificate, 2 issuer missing, 4 cannot store
    std::string fingerprint;
};

struct ImportResult {
    std::vector<ImportedKey> keys;
    std::vector<ImportProblem> problems;
    bool summarised = false;  // IMPORT_RES came
    long considered = 0, withoutUserId = 0, imported = 0, unchanged = 0;
    long newUserIds = 0, newSubkeys = 0, newSignatures = 0, newRevocations = 0;
    long secretRead = 0, secretImported = 0, secretUnchanged = 0, notImported = 0;
    long skippedVersion3 = 0;

    bool changedAnything() const;
};

class ImportHandler final : public StatusHandler {
  public:
    void take(const StatusLine& line) override;
    const ImportResult& result() const { return r_; }

  private:
    ImportResult r_;
};

// Work on a large file: how far it has come (bytes), and of how much.
struct Progress {
    long long done = 0;
    long long total = 0;
};

}  // namespace pgp
