#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "openpgp/keybox_reader.h"
#include "openpgp/keyring_reader.h"

// The key list on a key directory that is a GnuPG home. The keyring names
// the shell uses for a key directory (pubring.pgp, secring.pgp) mean the
// home's public keys, read from its keybox (pubring.kbx) or its keyring file
// (pubring.gpg) where gpg keeps them, and its secret keys: those of the
// public keys whose secret key the home's agent holds, by the keygrip files
// of private-keys-v1.d. Nothing of the home is written.

namespace tambrilo {

struct HomeKeyring {
    std::string home;
    bool secret = false;
};

// The GnuPG home and which of its keys, when `path` is pubring.pgp or
// secring.pgp of a directory that is a GnuPG home; else nothing.
std::optional<HomeKeyring> homeKeyringOf(const std::string& path);

// The file that holds the home's public keys: pubring.kbx when there is one,
// else pubring.gpg.
std::string homePublicKeysFile(const std::string& home);

// The keygrips (40 upper-case hexadecimal digits) of the secret keys in the
// home: the names of private-keys-v1.d/GRIP.key.
std::unordered_set<std::string> secretKeygrips(const std::string& home);

// The fingerprints (40 upper-case hexadecimal digits) of the keys that gpg
// lists as having a secret key in the home; nothing when gpg could not say.
using SecretKeyLister = std::function<std::optional<std::unordered_set<std::string>>()>;

// Whether a key block's key has its secret key in the home: its primary key
// or a subkey has one of `grips`. When a key of the block has no keygrip
// here and none of the others matches, `lister` is asked, once for all
// blocks, and the primary key's fingerprint decides.
class SecretKeyFilter {
  public:
    SecretKeyFilter(std::unordered_set<std::string> grips, SecretKeyLister lister);
    bool operator()(std::string_view keyBlock);

  private:
    std::unordered_set<std::string> grips_;
    SecretKeyLister lister_;
    std::optional<std::unordered_set<std::string>> listed_;
    bool asked_ = false;
};

// The keys of the home's public keys file `data` (a keybox when `keybox`,
// else a keyring file), only those that `keep` keeps when it is given.
openpgp::KeyringContents readHomeKeys(std::string_view data, bool keybox,
                                      const openpgp::KeyBlockFilter& keep);

}  // namespace tambrilo
