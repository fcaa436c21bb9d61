#pragma once

#include <string>
#include <vector>

#include "pgp/files.h"

// The key directory's keyrings and trust database change all together or
// not at all. Every new file is first written in full beside its target
// (".NAME.new") and flushed to disk; then a journal naming the targets
// (".pgp-journal", itself put in place atomically) marks the change as made;
// then each new file is renamed over its target and the journal removed. A
// command stopped at any point leaves the whole old set (no journal: the
// staged files are removed) or the whole new set (a journal: the renames are
// completed), and the next command on the directory settles it, under the
// directory's lock, before it reads anything.

namespace pgp {

struct NewFile {
    std::string path;  // a file of the key directory
    std::string data;
    Secrecy secrecy;
};

// Replaces every file of `files` or none; false with `error` set.
bool replaceTogether(const std::string& keyDir, const std::vector<NewFile>& files,
                     std::string& error);

// Completes or undoes what a stopped command left of a change to `targets`
// (the key directory's files). False when a journal's change could not be completed.
bool settleReplacement(const std::string& keyDir, const std::vector<std::string>& targets,
                       std::string& error);

}  // namespace pgp
