/*
 * Splits a raw status line into a keyword code and its arguments, and reads those arguments on
 * demand. parseStatusLine() keeps the arguments as gpg wrote them; the accessors of StatusLine
 * then give them raw, unescaped or as numbers, with a fallback instead of a failure when one is
 * missing.
 */
#include "pgp/gpg/gpg_status.h"

#include <charconv>

#include "pgp/base/text.h"

namespace pgp {

namespace {

constexpr std::string_view kStatusLead = "[GNUPG:] ";

struct Keyword {
    std::string_view text;
    Status status;
};

// A new Status value needs a row here too, or its lines arrive as Other. Keywords are compared
// whole, so NEED_PASSPHRASE does not catch NEED_PASSPHRASE_SYM.
constexpr Keyword kKeywords[] = {
    {"GET_BOOL", Status::GetBool},
    {"GET_LINE", Status::GetLine},
    {"GET_HIDDEN", Status::GetHidden},
    {"BAD_PASSPHRASE", Status::BadPassphrase},
    {"ERROR", Status::Error},
    {"FAILURE", Status::Failure},
    {"KEY_CREATED", Status::KeyCreated},
    {"ALREADY_SIGNED", Status::AlreadySigned},
    {"USERID_HINT", Status::UseridHint},
    {"NEED_PASSPHRASE", Status::NeedPassphrase},
    {"NEED_PASSPHRASE_SYM", Status::NeedPassphraseSym},
    {"NEWSIG", Status::NewSig},
    {"GOODSIG", Status::GoodSig},
    {"BADSIG", Status::BadSig},
    {"EXPSIG", Status::ExpSig},
    {"EXPKEYSIG", Status::ExpKeySig},
    {"REVKEYSIG", Status::RevKeySig},
    {"ERRSIG", Status::ErrSig},
    {"VALIDSIG", Status::ValidSig},
    {"TRUST_UNDEFINED", Status::TrustUndefined},
    {"TRUST_NEVER", Status::TrustNever},
    {"TRUST_MARGINAL", Status::TrustMarginal},
    {"TRUST_FULLY", Status::TrustFully},
    {"TRUST_ULTIMATE", Status::TrustUltimate},
    {"KEYREVOKED", Status::KeyRevoked},
    {"ENC_TO", Status::EncTo},
    {"BEGIN_DECRYPTION", Status::BeginDecryption},
    {"DECRYPTION_INFO", Status::DecryptionInfo},
    {"DECRYPTION_OKAY", Status::DecryptionOkay},
    {"DECRYPTION_FAILED", Status::DecryptionFailed},
    {"BADMDC", Status::BadMdc},
    {"NO_SECKEY", Status::NoSecKey},
    {"PLAINTEXT", Status::Plaintext},
    {"IMPORT_OK", Status::ImportOk},
    {"IMPORT_PROBLEM", Status::ImportProblem},
    {"IMPORT_RES", Status::ImportRes},
    {"PROGRESS", Status::Progress},
    {"INV_RECP", Status::InvRecp},
};

Status statusOf(std::string_view keyword) {
    for (const auto& k : kKeywords) {
        if (k.text == keyword) {
            return k.status;
        }
    }
    return Status::Other;
}

}  // namespace

bool isQuestion(Status status) {
    return status == Status::GetBool || status == Status::GetLine || status == Status::GetHidden;
}

const std::string& StatusLine::arg(size_t index) const {
    // Static, so that the reference returned for a missing argument outlives the call.
    static const std::string kNone;
    return index < args.size() ? args[index] : kNone;
}

std::string StatusLine::text(size_t first) const {
    // Escapes are undone only after the line was split, so an escaped blank never separates two
    // arguments.
    return percentUnescape(joinWords(args, first, args.size()));
}

long StatusLine::number(size_t index, long fallback) const {
    const std::string& s = arg(index);
    long value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole argument must be a number: "12x", an empty one or one too large for a long gives
    // the fallback.
    return error == std::errc() && end == s.data() + s.size() ? value : fallback;
}

std::optional<StatusLine> parseStatusLine(std::string_view line) {
    if (!startsWith(line, kStatusLead)) {
        return std::nullopt;
    }
    line.remove_prefix(kStatusLead.size());
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    auto fields = splitFields(line, ' ');
    // A lead with no keyword behind it is not a status line.
    if (fields.front().empty()) {
        return std::nullopt;
    }
    StatusLine parsed;
    parsed.status = statusOf(fields.front());
    parsed.args.assign(std::make_move_iterator(fields.begin() + 1),
                       std::make_move_iterator(fields.end()));
    return parsed;
}

int errorCode(std::string_view field) {
    unsigned long value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // Unlike number(), this accepts text after the digits: "11_BAD_PASSPHRASE" stops at the
    // underscore and gives 11. No leading digits, or too many, give -1.
    if (error != std::errc() || end == field.data()) {
        return -1;
    }
    // The low 16 bits are the code: 67108875 is 4 * 2^24 + 11, which leaves 11.
    return static_cast<int>(value & 0xffff);
}

}  // namespace pgp
