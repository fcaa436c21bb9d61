/*
 * Loads a keyring and offers it as rows that can be filtered, marked and printed. load reads a
 * keyring file or, through loadHome, the keys of a GnuPG home; both turn the bytes into key
 * entries, add a message about what could not be read and take the switched-off keys from the
 * trust database beside the file. Marks, off flags and search texts are kept in vectors with the
 * same index as the keys. Rows hold a key index and a user id index and are rebuilt by setFilter,
 * so a row number is good only until the next filter.
 */
#include "keys/key_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

#include "keys/key_list_gpg.h"
#include "keys/key_list_home.h"
#include "keys/keyring_file.h"
#include "keys/trust_db.h"
#include "openpgp/key_store.h"
#include "os/read_regular_file.h"
#include "ui/char_width.h"

namespace tambrilo {
namespace {

constexpr int kAlgorithmCells = 9;
constexpr const char* kNoKeysText = "No keys in ";
constexpr const char* kNoFileText = ": there is no such file";
constexpr const char* kNotRegularText = ": not a regular file";
constexpr const char* kTooLargeText = ": larger than ";
constexpr const char* kTooLargeRestText = " MiB, more than is read";
constexpr const char* kUnreadableFromText = ": not readable from byte ";
constexpr const char* kPartOnlyText = "Keys up to byte ";
constexpr const char* kPartOnlyOfText = " of ";
constexpr const char* kPartOnlyRestText = " only: the rest is not readable";
constexpr const char* kFullText = "The first ";
constexpr const char* kFullKeysText = " keys of ";
constexpr const char* kFullRestText = " only: the list holds no more";
constexpr const char* kUntilText = "until ";
constexpr std::size_t kDateCells = 16;  // "until 2028-12-25"
constexpr const char* kRevocationUncheckedText = "Revocation not checked: not issued by this key";
constexpr const char* kUserIdsLeftOutText = " more user ids not listed";
constexpr const char* kNoteSeparator = "; ";
constexpr const char* kUserIdIndent = "      ";
constexpr const char* kTrustDbName = "trustdb.gpg";
constexpr const char* kNoSecretKeysText = "No secret keys in ";
constexpr const char* kSecretSourceText = " with their secret keys";
constexpr const char* kKeyboxdText =
    ": it keeps its keys in GnuPG 2.4's keyboxd, which this gpg cannot read";
constexpr const char* kKeyboxSuffix = ".kbx";

// Changes ASCII letters only, so the bytes of longer UTF-8 characters stay whole. Other letters
// are therefore found only in the case they were written in.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

// `text` cut or padded with blanks to exactly `cells` cells on the screen.
std::string fitted(std::string_view text, int cells) {
    const int n = std::max(cells, 0);
    // A wide character that would cross the edge is left out and its place padded: of three
    // two-cell characters, five cells hold two and one blank.
    std::string out(text.substr(0, ui::fitCells(text, n)));
    out.append(static_cast<std::size_t>(n - ui::textWidth(out)), ' ');
    return out;
}

std::string date(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    char text[16] = "";
    // The day is in UTC, whatever the local time zone. A time that cannot be converted gives an
    // empty text.
    if (gmtime_r(&t, &tm) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    }
    return text;
}

// The day the key was made, or "until" and the day it expires, to the right
// of their column so that the days stand one under the other.
std::string dates(const openpgp::KeyEntry& key) {
    std::string text = key.expires ? kUntilText + date(*key.expires) : date(key.created);
    // "2028-12-25" has 10 characters and gets 6 blanks in front, "until 2028-12-25" fills all 16.
    // The min keeps the subtraction from wrapping on a longer text.
    text.insert(0, kDateCells - std::min(kDateCells, text.size()), ' ');
    return text;
}

// Why the file at `path` gave no keys before any was read.
std::string unreadMessage(const std::string& path, const os::FileContents& file) {
    switch (file.problem) {
        case os::ReadProblem::NotRegular:
            return kNoKeysText + path + kNotRegularText;
        case os::ReadProblem::TooLarge:
            // The shift by 20 turns bytes into MiB.
            return kNoKeysText + path + kTooLargeText + std::to_string(kMaxKeyringFileBytes >> 20) +
                   kTooLargeRestText;
        default:
            return kNoKeysText + path +
                   (file.error == ENOENT ? std::string(kNoFileText)
                                         : std::string(": ") + std::strerror(file.error));
    }
}

std::string listMessage(const std::string& path, const openpgp::KeyringContents& ring) {
    // A full list is reported ahead of any damage, so only one of the two messages is given.
    if (ring.fullAt) {
        return kFullText + std::to_string(ring.keys.size()) + kFullKeysText + path + kFullRestText;
    }
    if (!ring.damagedAt) {
        // An empty message means that the whole ring was read and holds keys.
        return ring.keys.empty() ? kNoKeysText + path : std::string();
    }
    const std::string at = std::to_string(*ring.damagedAt);
    if (ring.keys.empty()) {
        return kNoKeysText + path + kUnreadableFromText + at;
    }
    return kPartOnlyText + at + kPartOnlyOfText + path + kPartOnlyRestText;
}

std::string trustDbBeside(const std::string& path) {
    // "/a/b/pubring.gpg" gives "/a/b/trustdb.gpg"; a bare file name gives "trustdb.gpg" in the
    // current directory.
    return (std::filesystem::path(path).parent_path() / kTrustDbName).string();
}

bool isKeybox(const std::string& path) {
    // Goes by the name's ending alone, not by the contents.
    return std::filesystem::path(path).extension() == kKeyboxSuffix;
}

}  // namespace

std::string keyIdWord(std::uint64_t keyId) {
    return "0x" + openpgp::keyIdHex(keyId);
}

TKeyList TKeyList::load(const std::string& path, std::int64_t now) {
    // Running out of memory gives an empty list with a message instead of ending the program. This
    // covers loadHome too, since it is called inside the block.
    try {
        if (const std::optional<HomeKeyring> home = homeKeyringOf(path)) {
            return loadHome(*home, now);
        }
        const os::FileContents file = os::readRegularFile(path, kMaxKeyringFileBytes);
        if (!file.read()) {
            return TKeyList({}, unreadMessage(path, file), now);
        }
        openpgp::KeyringContents ring = openpgp::readKeyring(file.data);
        // Has to come before the keys are moved out of `ring`, because the message counts them.
        std::string message = listMessage(path, ring);
        TKeyList list(std::move(ring.keys), std::move(message), now);
        list.switchOff(switchedOffKeys(trustDbBeside(path)));
        return list;
    } catch (const std::bad_alloc&) {
        return TKeyList({}, kNoKeysText + path + kUnreadableFromText + "0", now);
    }
}

TKeyList TKeyList::loadHome(const HomeKeyring& home, std::int64_t now) {
    // Asked first, because the keys are then not in the file that would be read below.
    if (openpgp::usesKeyboxd(home.home)) {
        return TKeyList({}, kNoKeysText + home.home + kKeyboxdText, now);
    }
    const std::string path = homePublicKeysFile(home.home);
    const os::FileContents file = os::readRegularFile(path, kMaxKeyringFileBytes);
    if (!file.read()) {
        return TKeyList({}, unreadMessage(path, file), now);
    }
    openpgp::KeyBlockFilter keep;
    if (home.secret) {
        // The filter gets a function rather than gpg's answer, so gpg is asked only if the filter
        // calls it. The directory is captured as a copy and does not depend on `home`.
        keep = SecretKeyFilter(secretKeygrips(home.home),
                               [dir = home.home] { return gpgSecretKeyFingerprints(dir); });
    }
    openpgp::KeyringContents ring = readHomeKeys(file.data, isKeybox(path), keep);
    std::string message = listMessage(path, ring);
    // After damage the earlier message stays, since secret keys may lie in the part that was not
    // read.
    if (home.secret && ring.keys.empty() && !ring.damagedAt) {
        message = kNoSecretKeysText + home.home;
    }
    for (openpgp::KeyEntry& key : ring.keys) {
        key.secret = home.secret;
    }
    TKeyList list(std::move(ring.keys), std::move(message), now);
    list.source_ = home.secret ? home.home + kSecretSourceText : path;
    list.switchOff(switchedOffKeys(trustDbBeside(path)));
    return list;
}

// Marks and off flags are sized from the member keys_, as the parameter has been moved from by
// then. This needs keys_ to be declared before them in the class.
TKeyList::TKeyList(std::vector<openpgp::KeyEntry> keys, std::string message, std::int64_t now)
    : keys_(std::move(keys)),
      message_(std::move(message)),
      now_(now),
      marks_(keys_.size()),
      off_(keys_.size()) {
    searchText_.reserve(keys_.size());
    for (const openpgp::KeyEntry& key : keys_) {
        std::string text = lowerCase(keyIdWord(key.keyId));
        for (const std::string& id : key.userIds) {
            // The line break keeps a search from matching across the end of one user id and the
            // start of the next. The key id stands in front with its "0x", so it can be searched
            // for as well.
            text += "\n" + lowerCase(id);
        }
        searchText_.push_back(std::move(text));
    }
    setFilter("");
}

// Matches whole keys: when one user id fits, all user ids of that key are listed. An empty text
// lists every key. Marks are kept by key and survive the change of rows.
void TKeyList::setFilter(std::string_view text) {
    filter_ = text;
    const std::string needle = lowerCase(text);
    rows_.clear();
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        if (!needle.empty() && searchText_[k].find(needle) == std::string::npos) {
            continue;
        }
        // A key without user ids still gets one row, so that it can be seen and chosen; userIdOf
        // returns an empty text for it.
        const std::size_t ids = std::max<std::size_t>(keys_[k].userIds.size(), 1);
        for (std::size_t u = 0; u < ids; ++u) {
            rows_.push_back({k, u});
        }
    }
}

void TKeyList::switchOff(const std::unordered_set<std::string>& fingerprints) {
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        // Each flag is written either way, so a second call replaces the result of the first.
        off_[k] = fingerprints.count(keys_[k].fingerprint) > 0;
    }
}

// One column shows one state, so the order of the tests is the order of precedence: a key both
// revoked and expired shows 'R', one both expired and switched off shows 'E'.
char TKeyList::flag(std::size_t key) const {
    if (keys_[key].revoked) {
        return 'R';
    }
    if (keys_[key].expiredAt(now_)) {
        return 'E';
    }
    if (off_[key]) {
        return 'D';
    }
    return keys_[key].revocationUnchecked ? '?' : ' ';
}

std::string TKeyList::noteOf(std::size_t row) const {
    const openpgp::KeyEntry& key = keys_[rows_[row].key];
    std::string note;
    // A key known to be revoked needs no word about an unchecked revocation. With both notes
    // present they are joined by "; ".
    if (key.revocationUnchecked && !key.revoked) {
        note = kRevocationUncheckedText;
    }
    if (key.userIdsLeftOut > 0) {
        note += (note.empty() ? "" : kNoteSeparator) + std::to_string(key.userIdsLeftOut) +
                kUserIdsLeftOutText;
    }
    return note;
}

const std::string& TKeyList::userIdOf(std::size_t row) const {
    // Static, so that a reference to it can be returned for a key without user ids.
    static const std::string none;
    const Row& r = rows_[row];
    const auto& ids = keys_[r.key].userIds;
    return r.userId < ids.size() ? ids[r.userId] : none;
}

std::string TKeyList::rowText(std::size_t row, int userIdCells) const {
    const Row& r = rows_[row];
    // Further user ids of a key get an indented row without mark, flag or columns, and are not cut
    // to `userIdCells`.
    if (r.userId > 0) {
        return kUserIdIndent + userIdOf(row);
    }
    const openpgp::KeyEntry& key = keys_[r.key];
    // Mark, flag and a blank take three cells before the user id; a marked, switched-off key
    // starts with "*D ".
    std::string text{marks_[r.key] ? '*' : ' ', flag(r.key), ' '};
    text += fitted(userIdOf(row), userIdCells) + " " + openpgp::keyIdHex(key.keyId) + " " +
            fitted(openpgp::algorithmName(key.algorithm), kAlgorithmCells) + " " + dates(key);
    return text;
}

// Takes an index into the keys, not a row number.
void TKeyList::toggleMark(std::size_t key) {
    marks_[key] = !marks_[key];
}

// Gives the keys in keyring order, not in the order of marking, and includes marked keys that the
// filter hides.
std::vector<std::size_t> TKeyList::markedKeys() const {
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < marks_.size(); ++k) {
        if (marks_[k]) {
            out.push_back(k);
        }
    }
    return out;
}

// Looks through the whole keyring, not just the filtered rows, so a key hidden by the filter
// counts too.
bool TKeyList::sharesKeyId(std::size_t key) const {
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        if (k != key && keys_[k].keyId == keys_[key].keyId) {
            return true;
        }
    }
    return false;
}

}  // namespace tambrilo
