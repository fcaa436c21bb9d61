#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "openpgp/keyring_reader.h"

namespace tambrilo {

struct HomeKeyring;

// The keys of one keyring file as the key list shows them: a row for each
// key (its primary user id, key id, algorithm, a date and a flag) and an
// indented row for each further user id, narrowed by a filter, with marks on
// keys. The date is the key's expiry, "until 2028-12-25", for a key that
// expires, else the day it was made. Read from the file each time one is
// made, as pgp reads keyrings (a regular file of at most 256 MiB); the file
// is never written. On a key directory that is a GnuPG home, the keyring
// files' names mean the home's public and secret keys (key_list_home.h).
class TKeyList {
  public:
    struct Row {
        std::size_t key = 0;
        std::size_t userId = 0;  // 0: the key's own row, with its primary user id
    };

    // Reads `path`, and the trust database beside it for the keys switched
    // off; `now` decides which keys have expired.
    static TKeyList load(const std::string& path, std::int64_t now);
    TKeyList(std::vector<openpgp::KeyEntry> keys, std::string message, std::int64_t now);

    // One line about the file when it gave no keys or was read only in part:
    // "No keys in …" or where it stopped being readable; else empty.
    const std::string& message() const { return message_; }
    const std::vector<openpgp::KeyEntry>& keys() const { return keys_; }
    // What the keys were read from, when not the keyring file named: the
    // GnuPG home's file of public keys, or the home for its secret keys.
    const std::string& source() const { return source_; }

    // Keeps the keys of which a user id or the key id holds `text`, in any case.
    void setFilter(std::string_view text);
    const std::string& filter() const { return filter_; }
    const std::vector<Row>& rows() const { return rows_; }
    // The row's text with the primary user id cut or padded to `userIdCells`
    // cells of the screen.
    std::string rowText(std::size_t row, int userIdCells) const;
    const std::string& userIdOf(std::size_t row) const;
    // What the row's flag cannot say about its key: a revocation not checked
    // (flag "?"), user ids left out of the list. Empty when nothing.
    std::string noteOf(std::size_t row) const;

    // Flags the keys with these fingerprints as switched off.
    void switchOff(const std::unordered_set<std::string>& fingerprints);

    void toggleMark(std::size_t key);
    bool marked(std::size_t key) const { return marks_[key]; }
    // The marked keys in keyring order.
    std::vector<std::size_t> markedKeys() const;
    // True when another key of the keyring has the same key id.
    bool sharesKeyId(std::size_t key) const;

  private:
    static TKeyList loadHome(const HomeKeyring& home, std::int64_t now);
    // R revoked, E expired, D switched off (disabled), ? a revocation not
    // checked, else a blank.
    char flag(std::size_t key) const;

    std::vector<openpgp::KeyEntry> keys_;
    std::string message_;
    std::string source_;
    std::int64_t now_;
    std::vector<std::string> searchText_;  // per key: lower-case ids, one per line
    std::vector<bool> marks_;
    std::vector<bool> off_;
    std::string filter_;
    std::vector<Row> rows_;
};

// "0x" and the 16 hexadecimal digits.
std::string keyIdWord(std::uint64_t keyId);

}  // namespace tambrilo
