#pragma once

#include <string>
#include <vector>

#include "pgp/base/files.h"
#include "pgp/base/pending_file.h"
#include "util/result.h"

// The key directory's keyrings and trust database change all together or
// not at all. Every new file is first written in full beside its target
// (".NAME.new") and flushed to disk; then a journal naming the targets
// (".pgp-journal", itself put in place atomically) marks the change as made;
// then each new file is renamed over its target and the journal removed. A
// command stopped at any point leaves the whole old set (no journal: the
// staged files are removed) or the whole new set (a journal: the renames are
// completed), and the next command on the directory settles it, under the
// directory's lock, before it reads anything. The renames are all-or-nothing
// only inside the one directory: a keyring that is a symbolic link to a file
// elsewhere is never replaced.

namespace pgp {

struct NewFile {
    std::string path;  // a file of the key directory
    std::string data;
    Secrecy secrecy;
};

// The key directory's journal, and the name a new file is staged under
// beside its target.
std::string journalPath(const std::string& keyDir);
std::string stagedPath(const std::string& target);

// A failure naming the link and its target when `path` is a symbolic link:
// a keyring can be read through a link but is never replaced through one.
util::Result<void> replaceableKeyring(const std::string& path);

enum class Replacement {
    Done,       // every file replaced
    NotDone,    // none replaced
    Completing  // the journal holds the change but a rename failed; the
                // next command completes it
};

// How a replacement ended, and why, when it is not Done.
struct ReplacementResult {
    Replacement state = Replacement::Done;
    std::string error;
};

// Replaces every file of `files` or none.
ReplacementResult replaceTogether(const std::string& keyDir, const std::vector<NewFile>& files);

// Completes or undoes what a stopped command left of a change to `targets`
// (the key directory's files); a failure when a journal's change could not
// be completed. A journal or staged name that pgp cannot have left (damaged,
// too long, naming other files, not a file) is moved aside, and `notes` say
// where, once.
util::Result<void> settleReplacement(const std::string& keyDir,
                                     const std::vector<std::string>& targets,
                                     std::vector<std::string>& notes);

}  // namespace pgp
