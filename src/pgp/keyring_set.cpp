/*
 * Replaces several files as one change, and settles such a change when it was interrupted. Both
 * public functions derive the staged names from the targets alone and share rollForward, so a
 * later process can finish the renames with nothing but the journal. The journal decides the
 * direction: before it is written a failure removes the staged files, afterwards they are kept.
 */
#include "pgp/keyring_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pgp {

namespace {

constexpr const char* kJournalName = "/.pgp-journal";

std::string stagedName(const std::string& target) {
    // "/keys/pubring.pgp" is staged as "/keys/.pubring.pgp.new": in the same directory, because
    // rename cannot cross file systems.
    return dirName(target) + "/." + baseName(target) + ".new";
}

void syncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool stage(const NewFile& f, std::string& error) {
    PendingFile file(stagedName(f.path), f.secrecy);
    // The rename puts the staged file's mode in place of the target's, so the mode is carried over
    // first.
    file.setModeFrom(f.path);
    if (!file.ok() || !file.write(f.data) || !file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

// Renames the staged files named over their targets; false when one failed.
bool rollForward(const std::vector<std::string>& targets, std::string& error) {
    bool ok = true;
    for (const auto& t : targets) {
        std::string staged = stagedName(t);
        // A missing staged file means that an earlier run already renamed it, which makes this
        // safe to repeat. Other failures do not stop the loop, and the last one is reported.
        if (::rename(staged.c_str(), t.c_str()) != 0 && errno != ENOENT) {
            error = t + ": " + std::strerror(errno);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

bool replaceTogether(const std::string& keyDir, const std::vector<NewFile>& files,
                     std::string& error) {
    // One rename is atomic by itself and needs no journal.
    if (files.size() == 1) {
        return writeFileAtomically(files[0].path, files[0].data, files[0].secrecy, error);
    }
    std::vector<std::string> targets;
    std::string journal;
    for (const auto& f : files) {
        if (!stage(f, error)) {
            // The file that failed is not yet in targets, so its staged name is removed
            // separately.
            for (const auto& t : targets) {
                ::unlink(stagedName(t).c_str());
            }
            ::unlink(stagedName(f.path).c_str());
            return false;
        }
        targets.push_back(f.path);
        journal += baseName(f.path) + "\n";
    }
    // The change is made once the journal is in place.
    if (!writeFileAtomically(keyDir + kJournalName, journal, Secrecy::Secret, error)) {
        for (const auto& t : targets) {
            ::unlink(stagedName(t).c_str());
        }
        return false;
    }
    if (!rollForward(targets, error)) {
        error += "; the next pgp command in " + keyDir + " completes the change";
        return false;
    }
    // The renames must reach the disk before the journal goes; otherwise a crash could lose some
    // of them with nothing left to complete them from.
    syncDir(keyDir);
    ::unlink((keyDir + kJournalName).c_str());
    syncDir(keyDir);
    return true;
}

bool settleReplacement(const std::string& keyDir, const std::vector<std::string>& targets,
                       std::string& error) {
    const std::string journalPath = keyDir + kJournalName;
    std::string ignored;
    auto journal = readWholeFile(journalPath, ignored, size_t{1} << 16);
    if (!journal) {
        // No change was made: what was staged for it goes.
        for (const auto& t : targets) {
            ::unlink(stagedName(t).c_str());
        }
        return true;
    }
    // Only files of the directory itself are ever renamed: a journal's lines
    // are bare names.
    std::vector<std::string> named;
    size_t start = 0;
    // For "pubring.pgp\nsecring.pgp\n" the lines end at 11 and 23, and start reaches the size, 24.
    // A last line without a newline is taken too.
    while (start < journal->size()) {
        size_t end = journal->find('\n', start);
        if (end == std::string::npos) {
            end = journal->size();
        }
        std::string line = journal->substr(start, end - start);
        if (!line.empty() && line[0] != '.' && line.find('/') == std::string::npos) {
            named.push_back(keyDir + "/" + line);
        }
        start = end + 1;
    }
    // On failure the journal stays, so the next call tries again.
    if (!rollForward(named, error)) {
        error = "Cannot complete the last change to the keyrings: " + error + ".";
        return false;
    }
    syncDir(keyDir);
    ::unlink(journalPath.c_str());
    for (const auto& t : targets) {
        ::unlink(stagedName(t).c_str());
    }
    syncDir(keyDir);
    return true;
}

}  // namespace pgp
