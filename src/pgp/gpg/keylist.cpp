#include "pgp/gpg/keylist.h"

#include <cstdlib>
#include <ctime>
#include <limits>
#include <utility>

#include "pgp/base/text.h"

namespace pgp {

namespace {

using Fields = std::vector<std::string_view>;

std::string field(const Fields& f, size_t n) {
    return n - 1 < f.size() ? std::string(f[n - 1]) : std::string();
}

char firstChar(std::string_view s) {
    return s.empty() ? '-' : s[0];
}

// The fields of one line, as views into it: a listing of many keys has
// some twenty fields on each of its lines, and only a few of them are kept.
// `f` is reused from line to line.
void splitLine(std::string_view line, Fields& f) {
    f.clear();
    size_t start = 0;
    for (size_t end; (end = line.find(':', start)) != std::string_view::npos; start = end + 1) {
        f.push_back(line.substr(start, end - start));
    }
    f.push_back(line.substr(start));
}

// The leading digits as a number; 0, as for no number, when they do not fit.
int number(const std::string& s) {
    constexpr int kMost = std::numeric_limits<int>::max();
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            break;
        }
        const int digit = c - '0';
        if (v > (kMost - digit) / 10) {
            return 0;
        }
        v = v * 10 + digit;
    }
    return v;
}

// Seconds since the epoch in UTC, as `format` (strftime's) lays them out.
std::string showTime(const std::string& epochSeconds, const char* format) {
    time_t t = static_cast<time_t>(std::strtoll(epochSeconds.c_str(), nullptr, 10));
    tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// The records of a colon listing, field numbers as gpg's DETAILS gives them.
ListedKey keyRecord(const Fields& f) {
    ListedKey k;
    k.secret = f[0] == "sec";
    k.validity = firstChar(field(f, 2));
    k.bits = number(field(f, 3));
    k.algorithm = number(field(f, 4));
    k.keyId = field(f, 5);
    k.created = field(f, 6);
    k.expires = field(f, 7) == "0" ? "" : field(f, 7);
    k.ownerTrust = firstChar(field(f, 9));
    k.capabilities = field(f, 12);
    return k;
}

UserIdEntry userIdRecord(const Fields& f) {
    UserIdEntry u;
    u.validity = firstChar(field(f, 2));
    u.text = colonUnescape(field(f, 10));
    return u;
}

SubKeyEntry subKeyRecord(const Fields& f) {
    SubKeyEntry s;
    s.validity = firstChar(field(f, 2));
    s.keyId = field(f, 5);
    s.capabilities = field(f, 12);
    return s;
}

Certification certificationRecord(const Fields& f) {
    Certification c;
    c.keyId = field(f, 5);
    c.created = field(f, 6);
    c.userId = colonUnescape(field(f, 10));
    c.sigClass = field(f, 11);
    return c;
}

}  // namespace

// The keys of a listing, line by line: each line after a key's own adds to
// that key (a fingerprint to the key or subkey just before it, a
// certification to the user id just before it); lines before the first key
// are passed over.
class ColonListingReader::Builder {
  public:
    void line(std::string_view text) {
        splitLine(text, fields_);
        take(fields_);
    }

    std::vector<ListedKey> keys;

  private:
    void take(const Fields& f) {
        const std::string_view type = f[0];
        if (type == "pub" || type == "sec") {
            keys.push_back(keyRecord(f));
            last_ = Last::Key;
        } else if (keys.empty()) {
            return;
        } else if (type == "fpr") {
            takeFingerprint(field(f, 10));
        } else if (type == "uid") {
            keys.back().userIds.push_back(userIdRecord(f));
            last_ = Last::UserId;
        } else if (type == "sub" || type == "ssb") {
            keys.back().subKeys.push_back(subKeyRecord(f));
            last_ = Last::SubKey;
        } else if ((type == "sig" || type == "rev") && last_ == Last::UserId) {
            keys.back().userIds.back().certifications.push_back(certificationRecord(f));
        }
    }

    void takeFingerprint(std::string fingerprint) {
        if (last_ == Last::Key) {
            keys.back().fingerprint = std::move(fingerprint);
        } else if (last_ == Last::SubKey) {
            keys.back().subKeys.back().fingerprint = std::move(fingerprint);
        }
    }

    enum class Last { None, Key, SubKey, UserId } last_ = Last::None;
    Fields fields_;  // of the line in hand, reused from line to line
};

ColonListingReader::ColonListingReader() : builder_(std::make_unique<Builder>()) {}

ColonListingReader::~ColonListingReader() = default;

void ColonListingReader::take(std::string_view piece) {
    text_.append(piece);
    const std::string_view text(text_);
    for (size_t eol; (eol = text.find('\n', parsed_)) != std::string_view::npos;
         parsed_ = eol + 1) {
        builder_->line(text.substr(parsed_, eol - parsed_));
    }
}

std::vector<ListedKey> ColonListingReader::finish() {
    if (parsed_ < text_.size()) {
        builder_->line(std::string_view(text_).substr(parsed_));
        parsed_ = text_.size();
    }
    return std::move(builder_->keys);
}

std::vector<ListedKey> parseColonListing(std::string_view listing) {
    ColonListingReader reader;
    reader.take(listing);
    return reader.finish();
}

bool keyMatches(const ListedKey& key, std::string_view pattern) {
    if (pattern.empty()) {
        return true;
    }
    if (pattern.size() > 2 && (startsWith(pattern, "0x") || startsWith(pattern, "0X"))) {
        std::string tail = lower(pattern.substr(2));
        auto endsIn = [&](const std::string& id) { return endsWith(lower(id), tail); };
        if (endsIn(key.keyId)) {
            return true;
        }
        for (const auto& s : key.subKeys) {
            if (endsIn(s.keyId)) {
                return true;
            }
        }
        return false;
    }
    for (const auto& u : key.userIds) {
        if (userIdMatches(pattern, u.text)) {
            return true;
        }
    }
    return false;
}

std::vector<const ListedKey*> matchKeys(const std::vector<ListedKey>& keys,
                                        std::string_view pattern) {
    std::vector<const ListedKey*> found;
    for (const auto& k : keys) {
        if (keyMatches(k, pattern)) {
            found.push_back(&k);
        }
    }
    return found;
}

std::string showDate(const std::string& epochSeconds) {
    return showTime(epochSeconds, "%Y/%m/%d");
}

std::string showDateTime(const std::string& epochSeconds) {
    return showTime(epochSeconds, "%Y/%m/%d %H:%M:%S UTC");
}

std::string showFingerprint(const std::string& fingerprint) {
    std::string out;
    for (size_t i = 0; i < fingerprint.size(); i += 4) {
        if (i > 0) {
            out += (i == fingerprint.size() / 2) ? "  " : " ";
        }
        out += fingerprint.substr(i, 4);
    }
    return out;
}

std::string algorithmName(int algorithm) {
    switch (algorithm) {
        case 1:
        case 2:
        case 3:
            return "RSA";
        case 16:
            return "ElG";
        case 17:
            return "DSA";
        case 18:
            return "ECDH";
        case 19:
            return "ECDSA";
        case 22:
            return "EdDSA";
        default:
            return "alg" + std::to_string(algorithm);
    }
}

}  // namespace pgp
