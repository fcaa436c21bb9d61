#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Keys as GnuPG's colon listing describes them, and the user-id matching of
// PGP 2 done on them: a case-insensitive substring of a user id (with `*` and
// `?` as wildcards), or "0x" followed by the end of a key id.

namespace pgp {

struct Certification {
    std::string keyId;
    std::string userId;  // of the certifier, when the keyring holds its key
    std::string created;
    std::string sigClass;
};

struct UserIdEntry {
    std::string text;
    char validity = '-';
    std::vector<Certification> certifications;
};

struct SubKeyEntry {
    std::string keyId;
    std::string fingerprint;
    char validity = '-';
    std::string capabilities;
};

struct ListedKey {
    bool secret = false;
    std::string keyId;  // 16 hex digits
    std::string fingerprint;
    int algorithm = 0;
    int bits = 0;
    std::string created;  // seconds since the epoch
    std::string expires;  // seconds since the epoch, empty for never
    char validity = '-';
    char ownerTrust = '-';
    std::string capabilities;  // field 12: capital letters for the whole key, D when off
    std::vector<UserIdEntry> userIds;
    std::vector<SubKeyEntry> subKeys;

    bool revoked() const { return validity == 'r'; }
    bool expired() const { return validity == 'e'; }
    bool disabled() const { return capabilities.find('D') != std::string::npos; }
    bool canEncrypt() const { return capabilities.find('E') != std::string::npos; }
    bool canSign() const { return capabilities.find('S') != std::string::npos; }
    // Valid by trusted certifications: full or ultimate validity.
    bool valid() const { return validity == 'f' || validity == 'u'; }
    std::string primaryUserId() const { return userIds.empty() ? "" : userIds.front().text; }
};

std::vector<ListedKey> parseColonListing(std::string_view listing);

// A colon listing read a piece at a time, as gpg writes it: each line is
// parsed as soon as it is whole, while gpg still works on the rest, and the
// text is kept as it came.
class ColonListingReader {
  public:
    ColonListingReader();
    ~ColonListingReader();
    ColonListingReader(const ColonListingReader&) = delete;
    ColonListingReader& operator=(const ColonListingReader&) = delete;

    void take(std::string_view piece);
    const std::string& text() const { return text_; }
    // The keys of the whole listing, a last line without its end included.
    std::vector<ListedKey> finish();

  private:
    class Builder;
    std::unique_ptr<Builder> builder_;
    std::string text_;
    size_t parsed_ = 0;  // the text before this is parsed
};

bool keyMatches(const ListedKey& key, std::string_view pattern);
std::vector<const ListedKey*> matchKeys(const std::vector<ListedKey>& keys,
                                        std::string_view pattern);

// "2024/12/23" from seconds since the epoch.
std::string showDate(const std::string& epochSeconds);
// "2024/12/23 14:05:09 UTC", the same with the time of day.
std::string showDateTime(const std::string& epochSeconds);
// The fingerprint in groups of four.
std::string showFingerprint(const std::string& fingerprint);
std::string algorithmName(int algorithm);

}  // namespace pgp
