#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/unique_fd.h"
#include "util/result.h"

// The GnuPG home that is kept for a key directory between commands, so that
// a command need not build one afresh: in $XDG_RUNTIME_DIR/tambrilo-pgp when
// the runtime directory is private and in memory (then it may hold copies of
// secret keys), else in a private directory named for the user under TMPDIR
// or /tmp (public keys only). Each key directory (by device and inode) has a home of its own,
// used only under the key directory's lock. A state file records which
// versions of the key directory's files the home is in step with; it is
// removed while a command works, so that a home left by a killed command is
// never trusted again.

namespace pgp {

// A file's identity and version: size, modification time, inode and change
// time (which no one can set back: a file rewritten in place with its
// modification time put back still counts as changed).
struct FileStamp {
    bool exists = false;
    uint64_t size = 0, inode = 0;
    int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const std::string& path);

struct HomeState {
    std::string keyDir;
    FileStamp pubring, secring, trustdb;
    // The home's own trust database as the command left it, where the key
    // directory has none and gpg made it.
    FileStamp gnupgTrust;
    bool secretImported = false;            // the home holds exactly secring.pgp's keys
    bool halvesReady = false;               // the public halves of our keys are laid out
    std::vector<std::string> fingerprints;  // of secring.pgp's blocks, "-" for version 3
};

std::string formatState(const HomeState& state);
std::optional<HomeState> parseState(const std::string& text);

struct KeptHome {
    std::string path;
    bool holdsSecrets = false;  // in the runtime directory, in memory
    os::UniqueFd lock;          // held while the command uses the home
};

// The kept home for `keyDir`, made or checked (owner, mode 0700, a real
// directory): one that is not private is removed and made again. It is
// locked for the command. A failure when another command uses it (one that
// waits for an answer), or when no private home can be had; its message is
// then a note that says why, or empty when there is nothing to tell.
util::Result<KeptHome> keptHomeFor(const std::string& keyDir);

// Removes the kept homes (in the runtime directory and on disk) that no
// command uses and none will use again (their key directory no longer
// exists, or a command that was killed left them without a state), their
// agents ended first; homes on disk lose any copy of a secret key that an
// older pgp left in them.
void sweepKeptHomes();

// The state the home was left in, taken out of it: until a new state is
// written, the home counts as damaged.
std::optional<HomeState> takeState(const std::string& home);
bool putState(const std::string& home, const HomeState& state);

// Until when a colon listing made at `now` stays true: the first moment at
// which a key, subkey or user id in it expires, or the trust database wants
// its next check; at most a day.
int64_t listingValidUntil(const std::string& listing, int64_t now);

// A listing of the home's public keyring kept beside it, good while the
// home's keyring and trust database are as they were when it was made.
std::optional<std::string> cachedListing(const std::string& home, int64_t now);
void cacheListing(const std::string& home, const std::string& listing, int64_t now);
void dropListing(const std::string& home);

// Removes everything in `dir` (not `dir` itself), or the entry `name` in it
// with all that is below it.
void emptyDirectory(const std::string& dir);
void removeSubtree(const std::string& dir, const std::string& name);

}  // namespace pgp
