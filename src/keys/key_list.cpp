#include "keys/key_list.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

#include "keys/trust_db.h"
#include "util/utf8.h"

namespace tambrilo {
namespace {

constexpr int kAlgorithmCells = 9;
constexpr const char* kNoKeysText = "No keys in ";
constexpr const char* kNoFileText = ": there is no such file";
constexpr const char* kUnreadableFromText = ": not readable from byte ";
constexpr const char* kPartOnlyText = "Keys up to byte ";
constexpr const char* kPartOnlyOfText = " of ";
constexpr const char* kPartOnlyRestText = " only: the rest is not readable";
constexpr const char* kUserIdIndent = "      ";
constexpr const char* kTrustDbName = "trustdb.gpg";

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

// `text` cut or padded with blanks to exactly `cells` characters.
std::string fitted(std::string_view text, int cells) {
    const auto n = static_cast<std::size_t>(std::max(cells, 0));
    std::string out(text.substr(0, util::utf8::offsetOf(text, n)));
    const std::size_t shown = util::utf8::length(out);
    if (shown < n) {
        out.append(n - shown, ' ');
    }
    return out;
}

std::string date(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    char text[16] = "";
    if (gmtime_r(&t, &tm) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    }
    return text;
}

std::string listMessage(const std::string& path, const openpgp::KeyringContents& ring) {
    if (!ring.damagedAt) {
        return ring.keys.empty() ? kNoKeysText + path : std::string();
    }
    const std::string at = std::to_string(*ring.damagedAt);
    if (ring.keys.empty()) {
        return kNoKeysText + path + kUnreadableFromText + at;
    }
    return kPartOnlyText + at + kPartOnlyOfText + path + kPartOnlyRestText;
}

}  // namespace

std::string keyIdWord(std::uint64_t keyId) {
    return "0x" + openpgp::keyIdHex(keyId);
}

TKeyList TKeyList::load(const std::string& path, std::int64_t now) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return TKeyList({}, kNoKeysText + path + kNoFileText, now);
    }
    try {
        const std::string data{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        openpgp::KeyringContents ring = openpgp::readKeyring(data);
        std::string message = listMessage(path, ring);
        TKeyList list(std::move(ring.keys), std::move(message), now);
        list.switchOff(
            switchedOffKeys((std::filesystem::path(path).parent_path() / kTrustDbName).string()));
        return list;
    } catch (const std::bad_alloc&) {
        return TKeyList({}, kNoKeysText + path + kUnreadableFromText + "0", now);
    }
}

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
            text += "\n" + lowerCase(id);
        }
        searchText_.push_back(std::move(text));
    }
    setFilter("");
}

void TKeyList::setFilter(std::string_view text) {
    filter_ = text;
    const std::string needle = lowerCase(text);
    rows_.clear();
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        if (!needle.empty() && searchText_[k].find(needle) == std::string::npos) {
            continue;
        }
        const std::size_t ids = std::max<std::size_t>(keys_[k].userIds.size(), 1);
        for (std::size_t u = 0; u < ids; ++u) {
            rows_.push_back({k, u});
        }
    }
}

void TKeyList::switchOff(const std::unordered_set<std::string>& fingerprints) {
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        off_[k] = fingerprints.count(keys_[k].fingerprint) > 0;
    }
}

char TKeyList::flag(std::size_t key) const {
    if (keys_[key].revoked) {
        return 'R';
    }
    if (keys_[key].expiredAt(now_)) {
        return 'E';
    }
    return off_[key] ? 'D' : ' ';
}

const std::string& TKeyList::userIdOf(std::size_t row) const {
    static const std::string none;
    const Row& r = rows_[row];
    const auto& ids = keys_[r.key].userIds;
    return r.userId < ids.size() ? ids[r.userId] : none;
}

std::string TKeyList::rowText(std::size_t row, int userIdCells) const {
    const Row& r = rows_[row];
    if (r.userId > 0) {
        return kUserIdIndent + userIdOf(row);
    }
    const openpgp::KeyEntry& key = keys_[r.key];
    std::string text{marks_[r.key] ? '*' : ' ', flag(r.key), ' '};
    text += fitted(userIdOf(row), userIdCells) + " " + openpgp::keyIdHex(key.keyId) + " " +
            fitted(openpgp::algorithmName(key.algorithm), kAlgorithmCells) + " " +
            date(key.created);
    return text;
}

void TKeyList::toggleMark(std::size_t key) {
    marks_[key] = !marks_[key];
}

std::vector<std::size_t> TKeyList::markedKeys() const {
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < marks_.size(); ++k) {
        if (marks_[k]) {
            out.push_back(k);
        }
    }
    return out;
}

bool TKeyList::sharesKeyId(std::size_t key) const {
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        if (k != key && keys_[k].keyId == keys_[key].keyId) {
            return true;
        }
    }
    return false;
}

}  // namespace tambrilo
