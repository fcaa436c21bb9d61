/*
 * Picks the kind of key store a directory holds and opens it behind the Session interface.
 * openSession looks at the directory first, then builds a GnupgHome or a KeyringFiles and opens it
 * before handing it out, so a caller gets either an opened session or the failure's message. The
 * Session methods defined here are shared by both kinds and reach the store only through the
 * virtual gpg, checkWritable and path methods.
 */
#include "pgp/keydir/session.h"

#include <unistd.h>

#include <cstdlib>

#include "openpgp/key_store.h"
#include "os/home_dir.h"
#include "pgp/base/files.h"
#include "pgp/base/text.h"
#include "pgp/keydir/gnupg_home.h"
#include "pgp/keydir/gnupg_home_checks.h"
#include "pgp/keydir/keyring_files.h"
#include "util/strip_trailing_separator.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

// The directory as an absolute path without trailing slashes, as GnuPG
// makes --homedir.
std::string absoluteDir(const std::string& dir) {
    std::string full = dir;
    if (full.empty() || full[0] != '/') {
        // With a null buffer getcwd allocates the result itself, so it is released with free. In
        // /home/u, "keys/" becomes /home/u/keys.
        char* here = ::getcwd(nullptr, 0);
        full = std::string(here != nullptr ? here : "") + "/" + dir;
        std::free(here);
    }
    return util::withoutTrailingSeparators(std::move(full));
}

util::Result<std::unique_ptr<Session>> openGnupgHome(Terminal& terminal, const std::string& keyDir,
                                                     const std::string& pubring, AgentUse agent) {
    // Only the last part of the path is looked at, and before the home is opened, so a refusal has
    // started nothing.
    const std::string name = baseName(pubring);
    if (name != "pubring.pgp") {
        return util::Failure{
            "The GnuPG home " + util::visibleText(keyDir) + " holds GnuPG's own keyrings, not " +
            util::visibleText(name) +
            ": name pubring.pgp or secring.pgp in it for its public or secret keys; nothing"
            " was done."};
    }
    auto home = std::make_unique<GnupgHome>(terminal, absoluteDir(keyDir));
    if (auto opened = home->open(agent); !opened) {
        return util::Failure{opened.error()};
    }
    return std::unique_ptr<Session>(std::move(home));
}

}  // namespace

util::Result<std::unique_ptr<Session>> openSession(Terminal& terminal, const std::string& keyDir,
                                                   const std::string& pubring, bool create,
                                                   AgentUse agent) {
    // Found first because it overrides the keyboxd refusal: a directory with both stores goes on
    // to the choice below even when its GnuPG side uses keyboxd.
    const bool both = openpgp::holdsBothKeyStores(keyDir);
    if (!both && openpgp::usesKeyboxd(keyDir)) {
        // Dereferenced unchecked: homeRefusal must have a message for every directory that reaches
        // this line.
        return util::Failure{*homeRefusal(keyDir)};
    }
    if (openpgp::keyStoreKind(keyDir) == openpgp::KeyStoreKind::GnupgHome) {
        return openGnupgHome(terminal, keyDir, pubring, agent);
    }
    if (both) {
        terminal.say("Note: " + util::visibleText(keyDir) +
                     " holds both pubring.pgp and GnuPG's pubring.kbx; pgp uses it as a PGP 2"
                     " key directory (pubring.pgp, secring.pgp) and leaves pubring.kbx alone.");
    }
    // Only this kind of store is told of `create`; a GnuPG home is opened without it.
    auto files = std::make_unique<KeyringFiles>(terminal);
    if (auto opened = files->open(keyDir, pubring, create); !opened) {
        return util::Failure{opened.error()};
    }
    return std::unique_ptr<Session>(std::move(files));
}

void takePublicValidity(std::vector<ListedKey>& secretKeys,
                        const std::vector<ListedKey>& publicKeys) {
    // Matches by fingerprint, comparing each secret key with every public one. A secret key
    // without a public counterpart keeps the values it came with; if a fingerprint is listed
    // twice, the later entry wins.
    for (auto& k : secretKeys) {
        for (const auto& q : publicKeys) {
            if (q.fingerprint == k.fingerprint) {
                k.validity = q.validity;
                k.capabilities = q.capabilities;
            }
        }
    }
}

util::Result<void> Session::checkRingsWritable(bool withSecret) const {
    auto writable = checkWritable(pubringPath());
    // The first failure is the one reported: the secret ring is not looked at when the public one
    // cannot be written.
    if (writable && withSecret) {
        return checkWritable(secringPath());
    }
    return writable;
}

bool Session::importOwnerTrust(Rings rings, const std::string& lines) const {
    GpgJob job;
    job.args = {"--import-ownertrust"};
    // The job holds a pointer to the caller's string, which must stay unchanged until run returns.
    job.input = &lines;
    return gpg(rings).run(job).ok();
}

std::string defaultKeyDir() {
    const char* path = std::getenv("PGPPATH");
    if (path != nullptr && *path != '\0') {
        // Taken as it stands: a relative PGPPATH is not made absolute here, nor are its trailing
        // slashes removed.
        return path;
    }
    // The home directory as the shell takes it: an absolute HOME, else the
    // password database's; the root directory when neither tells. The shell's
    // rule picks between ~/.pgp and GnuPG's home.
    const std::string dir = util::withoutTrailingSeparators(os::homeDirectory());
    return openpgp::defaultKeyDirFor(dir.empty() ? "/" : dir);
}

}  // namespace pgp
