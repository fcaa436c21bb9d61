#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One of gpg's status lines ("[GNUPG:] KEYWORD ARG ..."), parsed once as it
// arrives, and the handlers that the lines of one run are given to in turn.

namespace pgp {

// The status keywords that our pgp acts on, each named once here and parsed
// once into its code; every other keyword is Other. Handlers switch on the
// code, so a misspelt keyword does not compile.
enum class Status {
    Other,
    GetBool,
    GetLine,
    GetHidden,
    BadPassphrase,
    Error,
    Failure,
    KeyCreated,
    AlreadySigned,
    UseridHint,
    NeedPassphrase,
    NeedPassphraseSym,
    NewSig,
    GoodSig,
    BadSig,
    ExpSig,
    ExpKeySig,
    RevKeySig,
    ErrSig,
    ValidSig,
    TrustUndefined,
    TrustNever,
    TrustMarginal,
    TrustFully,
    TrustUltimate,
    KeyRevoked,
    EncTo,
    BeginDecryption,
    DecryptionInfo,
    DecryptionOkay,
    DecryptionFailed,
    BadMdc,
    NoSecKey,
    Plaintext,
    ImportOk,
    ImportProblem,
    ImportRes,
    Progress,
    InvRecp,
};

// gpg's questions (GET_BOOL, GET_LINE, GET_HIDDEN), answered on the command
// descriptor.
bool isQuestion(Status status);

struct StatusLine {
    Status status = Status::Other;
    std::vector<std::string> args;

    // The argument at `index`, empty when there is none.
    const std::string& arg(size_t index) const;
    // The arguments from `first` on, joined by blanks, percent escapes undone
    // (user ids and file names, which may hold blanks).
    std::string text(size_t first) const;
    // The argument as a number; `fallback` when it is none.
    long number(size_t index, long fallback = 0) const;
};

// A line as gpg writes it on its status descriptor (without the newline);
// nothing when it is not a status line.
std::optional<StatusLine> parseStatusLine(std::string_view line);

// The error code of an ERROR or FAILURE line's code field ("67108875" or
// "11_BAD_PASSPHRASE"): the part without gpg's error source.
int errorCode(std::string_view field);
constexpr int kBadPassphraseCode = 11;

class StatusHandler {
  public:
    virtual ~StatusHandler() = default;
    virtual void take(const StatusLine& line) = 0;
};

}  // namespace pgp
