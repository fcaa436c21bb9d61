/*
 * Works on a user's GnuPG home by running gpg on it and parsing the colon listings it prints;
 * public keys can also be read straight from the key file, without a run of gpg. open comes first:
 * it refuses a home that is unfit, locked or served by a silent agent, and it settles whether pass
 * phrases go through loopback, which every later gpg run depends on. The fingerprints of the
 * secret keys are cached by listSecret, used by hasSecret and dropped by removeSecretKey.
 */
#include "pgp/keydir/gnupg_home.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "openpgp/keybox_reader.h"
#include "openpgp/keyring_reader.h"

#include "pgp/base/files.h"
#include "pgp/base/text.h"
#include "pgp/keydir/agent.h"
#include "pgp/keydir/gnupg_home_checks.h"
#include "util/upper_hex.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

// How long a lock held by another gpg may take to go before the home is
// refused as locked: gpg holds one for a moment while it writes.
constexpr int kLockWaits = 30;  // of 100 ms

// The terminal pgp runs on, by its name, for the pinentry that the agent
// starts there; nothing without one.
std::optional<std::string> terminalName() {
    for (int fd : {STDIN_FILENO, STDERR_FILENO, STDOUT_FILENO}) {
        if (::isatty(fd) != 0) {
            // A descriptor can be a terminal and still have no name to give, in which case the
            // next one is tried.
            if (const char* name = ::ttyname(fd)) {
                return std::string(name);
            }
        }
    }
    return std::nullopt;
}

std::string keysFile(const std::string& home) {
    std::string kbx = home + "/pubring.kbx";
    return pathExists(kbx) || !pathExists(home + "/pubring.gpg") ? kbx : home + "/pubring.gpg";
}

std::string trimmed(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The value of the last "default-key" line of the home's gpg.conf.
std::optional<std::string> configuredDefaultKey(const std::string& home) {
    std::ifstream in(home + "/gpg.conf");
    std::optional<std::string> value;
    std::string line;
    while (std::getline(in, line)) {
        std::string words = trimmed(line);
        // "default-key" is 11 characters long, so index 11 must hold the blank that ends the word
        // and the value starts from 12. This keeps a longer option that begins the same way, such
        // as "default-keyring", from being taken for it.
        if (startsWith(words, "default-key") && words.size() > 11 &&
            (words[11] == ' ' || words[11] == '\t')) {
            value = trimmed(std::string_view(words).substr(12));
        }
    }
    return value && !value->empty() ? value : std::nullopt;
}

// A key as the key file holds it, in the shape of gpg's listing: what the
// file alone cannot tell is left at "not known".
ListedKey listedFromFile(const openpgp::KeyEntry& entry, std::int64_t now) {
    ListedKey k;
    k.keyId = openpgp::keyIdHex(entry.keyId);
    k.fingerprint = util::upperHex(entry.fingerprint);
    k.algorithm = entry.algorithm.id;
    k.bits = entry.algorithm.bits;
    k.created = std::to_string(entry.created);
    k.expires = entry.expires ? std::to_string(*entry.expires) : "";
    // The first state that applies wins: a key both revoked and expired shows as 'r'. A revocation
    // that was not checked shows as '?' even when the key has expired, so it is not passed off as
    // merely expired.
    k.validity = entry.revoked               ? 'r'
                 : entry.revocationUnchecked ? '?'
                 : entry.expiredAt(now)      ? 'e'
                                             : '-';
    for (const auto& u : entry.userIds) {
        k.userIds.push_back(UserIdEntry{.text = u, .validity = '-', .certifications = {}});
    }
    for (std::uint64_t id : entry.subkeyIds) {
        k.subKeys.push_back(SubKeyEntry{.keyId = openpgp::keyIdHex(id),
                                        .fingerprint = "",
                                        .validity = '-',
                                        .capabilities = ""});
    }
    return k;
}

}  // namespace

GnupgHome::GnupgHome(Terminal& terminal, std::string home)
    : terminal_(terminal),
      home_(std::move(home)),
      pubring_(keysFile(home_)),
      secretKeys_(home_ + "/private-keys-v1.d") {}

util::Result<void> GnupgHome::open(AgentUse agent) {
    if (auto refused = homeRefusal(home_)) {
        return util::Failure{*refused};
    }
    // The lock is looked at again after each wait of 100 ms, so a lock that stays is refused at
    // the 31st look, after about three seconds.
    for (int i = 0; auto held = heldLock(home_); ++i) {
        if (i == kLockWaits) {
            return util::Failure{*held};
        }
        ::usleep(100000);
    }
    // gpg would wait without end for an agent that never greets; a command
    // that cannot reach it is spared the round trip.
    std::string socket = agentSocketDir(home_) + "/S.gpg-agent";
    if (agent == AgentUse::MayReach && agentReply(socket) == AgentReply::Silent) {
        return util::Failure{"GnuPG's agent for " + util::visibleText(home_) + " (" +
                             util::visibleText(socket) + ") does not answer; nothing was done."};
    }
    auto tty = terminalName();
    // Loopback makes gpg itself ask for the pass phrase instead of the agent's pinentry. It is
    // used when pass phrases come from a descriptor, in batch mode, or when there is no terminal
    // for a pinentry. So when loopback_ is false, tty is sure to hold a name and can be
    // dereferenced below.
    loopback_ = terminal_.hasPassphraseFd() || terminal_.batch() || !tty;
    if (!loopback_) {
        ::setenv("GPG_TTY", tty->c_str(), 1);
    }
    return {};
}

// The options here fix the form of the output that the parsers rely on: colon records, long key
// ids and UTF-8 text. The argument does not change them, so public and secret runs get the same
// command line.
Gpg GnupgHome::gpg(Rings) const {
    std::vector<std::string> args{"--homedir",      home_,           "--no-tty",
                                  "--no-greeting",  "--with-colons", "--fixed-list-mode",
                                  "--keyid-format", "long",          "--display-charset",
                                  "utf-8",          "--utf8-strings"};
    if (loopback_) {
        args.insert(args.end(), {"--pinentry-mode", "loopback"});
    }
    return Gpg(home_, args);
}

std::vector<ListedKey> GnupgHome::listPublic(bool certifications) {
    GpgJob job;
    job.args = {"--with-fingerprint", certifications ? "--list-sigs" : "--list-keys"};
    return parseColonListing(gpg(Rings::Public).run(job).output);
}

// The result is all or nothing: an unreadable, damaged or only partly held key file gives nullopt,
// so that an incomplete list is not mistaken for the whole. An empty vector means that the file
// was read and holds no keys.
std::optional<std::vector<ListedKey>> GnupgHome::keysOfFile() const {
    auto data = contentsIfReadable(pubring_);
    if (!data) {
        return std::nullopt;
    }
    const bool keybox = endsWith(pubring_, ".kbx");
    openpgp::KeyringContents contents =
        keybox ? openpgp::readKeybox(*data) : openpgp::readKeyring(*data);
    if (contents.damagedAt || contents.fullAt) {
        return std::nullopt;
    }
    const std::int64_t now = std::time(nullptr);
    std::vector<ListedKey> keys;
    keys.reserve(contents.keys.size());
    for (const auto& entry : contents.keys) {
        if (entry.userIdsLeftOut > 0) {
            return std::nullopt;  // a user id that is not held could match
        }
        keys.push_back(listedFromFile(entry, now));
    }
    return keys;
}

std::vector<ListedKey> GnupgHome::listSecret() {
    GpgJob job;
    job.args = {"--with-fingerprint", "--list-secret-keys"};
    auto keys = parseColonListing(gpg(Rings::WithSecret).run(job).output);
    // Set before the early return below, so that a home without secret keys counts as listed and
    // hasSecret does not run gpg again for it.
    secretFingerprints_.emplace();
    std::vector<std::string> wanted{"--with-fingerprint", "--list-keys", "--"};
    for (const auto& k : keys) {
        secretFingerprints_->push_back(k.fingerprint);
        wanted.push_back(k.fingerprint);
    }
    // Without this return, the second run would have no names after "--", and gpg would list the
    // entire public keyring.
    if (keys.empty()) {
        return keys;
    }
    // Validity and switched-off state come from the public listing.
    GpgJob p;
    p.args = wanted;
    takePublicValidity(keys, parseColonListing(gpg(Rings::Public).run(p).output));
    return keys;
}

// The first call lists the secret keys and later ones use the cached fingerprints. An empty
// fingerprint matches nothing, even if a listed key came without one.
bool GnupgHome::hasSecret(const std::string& fingerprint) {
    if (!secretFingerprints_) {
        listSecret();
    }
    for (const auto& f : *secretFingerprints_) {
        if (!fingerprint.empty() && f == fingerprint) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> GnupgHome::secretKeyData(const std::string& fingerprint) {
    GpgJob job;
    job.args = {"--export-secret-keys", fingerprint};
    job.answer = [this](const StatusLine& q, const RunStatus&) -> std::optional<SecretString> {
        // Only the pass phrase question is answered here; for other questions the callback gives
        // no answer.
        if (q.status == Status::GetHidden && q.arg(0) == "passphrase.enter") {
            return terminal_.askSecret("Enter the pass phrase of your secret key: ", false);
        }
        return std::nullopt;
    };
    auto out = gpg(Rings::WithSecret).run(job);
    if (!out.ok() || out.output.empty()) {
        return std::nullopt;
    }
    // Reached only when gpg succeeded and wrote something, so a caller does not get empty key
    // data.
    return out.output;
}

bool GnupgHome::removeSecretKey(const std::string& fingerprint) {
    // gpg asks first, then (unless pgp is given the pass phrases) the agent
    // asks through the user's pinentry; by loopback gpg's question is the one.
    GpgJob job;
    job.args = {"--delete-secret-keys", fingerprint};
    if (loopback_) {
        job.args.insert(job.args.begin(), "--yes");
    }
    job.answer = [this](const StatusLine& q, const RunStatus&) -> std::optional<SecretString> {
        if (q.status == Status::GetBool && q.arg(0) == "delete_key.secret.okay") {
            return SecretString(
                terminal_.confirm("GnuPG asks: delete this secret key from the home") ? "y" : "n");
        }
        return std::nullopt;
    };
    bool removed = gpg(Rings::WithSecret).run(job).ok();
    // The cache must go before hasSecret is asked: the old list would still hold the fingerprint,
    // and a successful removal would be reported as failed. With it gone, hasSecret lists afresh
    // and confirms the result.
    secretFingerprints_.reset();
    return removed && !hasSecret(fingerprint);
}

util::Result<void> GnupgHome::checkWritable(const std::string& path) const {
    // A directory is checked itself, while for a file, or a path that does not exist yet, the home
    // is checked. Creating or replacing an entry needs both write and search permission on the
    // directory.
    std::string dir = isDirectory(path) ? path : home_;
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return util::Failure{"Cannot write in the GnuPG home " + util::visibleText(dir) +
                             "; nothing was changed."};
    }
    return {};
}

util::Result<void> GnupgHome::commit() {
    changed_ = true;  // gpg has written the home as it went
    return {};
}

// Own files are the home itself and what lies directly in it; only the immediate parent directory
// is compared.
bool GnupgHome::isOwnFile(const std::string& path) const {
    return sameFile(dirName(path), home_) || sameFile(path, home_);
}

std::optional<std::string> GnupgHome::secretStoreFault() const {
    std::string socket = agentSocketDir(home_) + "/S.gpg-agent";
    // Only a silent agent is a fault. With no agent listening, gpg can start one itself.
    if (agentReply(socket) == AgentReply::Silent) {
        return "GnuPG's agent (" + util::visibleText(socket) + ") does not answer";
    }
    if (::access(home_.c_str(), W_OK | X_OK) != 0) {
        return "the GnuPG home " + util::visibleText(home_) + " cannot be written";
    }
    return std::nullopt;
}

std::optional<std::string> GnupgHome::defaultKey() const {
    auto configured = configuredDefaultKey(home_);
    if (!configured) {
        return std::nullopt;
    }
    GpgJob job;
    // The "--" keeps a configured value that begins with a dash from being read as an option.
    job.args = {"--list-secret-keys", "--", *configured};
    auto keys = parseColonListing(gpg(Rings::WithSecret).run(job).output);
    if (keys.empty()) {
        return std::nullopt;
    }
    // If the configured value fits several secret keys, the first one listed is taken. The "0x"
    // form is the one keyMatches compares with the end of key ids rather than with user ids.
    return "0x" + keys.front().keyId;
}

}  // namespace pgp
