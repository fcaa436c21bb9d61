#include "pgp/keydir/keyring_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "os/unique_fd.h"
#include "pgp/base/text.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

constexpr const char* kJournalName = "/.pgp-journal";
// A journal names a few files: anything longer is none of ours.
constexpr size_t kJournalLimit = 4096;

void syncDir(const std::string& dir) {
    const os::UniqueFd fd = os::openFile(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd) {
        ::fsync(fd.get());
    }
}

util::Result<void> stage(const NewFile& f) {
    PendingFile file(stagedPath(f.path), f.secrecy);
    file.setModeFrom(f.path);
    if (!file.ok() || !file.write(f.data) || !file.commit()) {
        return util::Failure{file.error()};
    }
    return {};
}

// Renames the staged files named over their targets, every one that can be;
// the first rename that failed, when one did.
util::Result<void> rollForward(const std::vector<std::string>& targets) {
    std::optional<std::string> firstFailure;
    for (const auto& t : targets) {
        std::string staged = stagedPath(t);
        if (::rename(staged.c_str(), t.c_str()) != 0 && errno != ENOENT && !firstFailure) {
            firstFailure = "Cannot rename " + util::visibleText(staged) + " to " +
                           util::visibleText(t) + ": " + std::strerror(errno);
        }
    }
    if (firstFailure) {
        return util::Failure{*firstFailure};
    }
    return {};
}

void removeStaged(const std::vector<std::string>& targets) {
    for (const auto& t : targets) {
        ::unlink(stagedPath(t).c_str());
    }
}

// `path` renamed to a fresh name beside it; the new name, or empty (errno
// set) when it could not be moved.
std::string moveAside(const std::string& path) {
    std::string base = path + ".damaged-" + std::to_string(std::time(nullptr));
    for (int i = 0; i < 100; ++i) {
        std::string aside = i == 0 ? base : base + "-" + std::to_string(i);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return aside;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return "";
}

// A line of a journal as pgp writes it: the bare name of a keyring (they all
// end in ".pgp") or of the trust database.
bool isJournalLine(const std::string& line) {
    return !line.empty() && line[0] != '.' && line.find('/') == std::string::npos &&
           util::visibleText(line) == line && (endsWith(line, ".pgp") || line == "trustdb.gpg");
}

// Why the journal cannot be one pgp wrote (empty when it can); `named` gets
// the files it names, in the key directory.
std::string journalFault(const std::string& keyDir, const std::string& path,
                         std::vector<std::string>& named) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return std::string("it cannot be examined: ") + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return "it is a directory";
    }
    if (!S_ISREG(st.st_mode)) {
        return "it is not a regular file";
    }
    if (static_cast<size_t>(st.st_size) > kJournalLimit) {
        return "it is longer than any journal pgp writes";
    }
    auto text = readWholeFile(path, kJournalLimit);
    if (!text) {
        return "it cannot be read: " + text.error();
    }
    if (text->empty() || text->back() != '\n') {
        return "it is not a list of keyring names";
    }
    for (const auto& line :
         splitFields(std::string_view(*text).substr(0, text->size() - 1), '\n')) {
        if (!isJournalLine(line)) {
            return "it is not a list of keyring names";
        }
        named.push_back(keyDir + "/" + line);
    }
    return "";
}

bool existsAsOtherThanFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// What sits under a staged name is renamed over a keyring only when it is a
// file: a directory, link or device there is none of ours, and is moved
// aside (`notes` say where). One among the journal's own files makes the
// journal's `fault` when it has none yet.
util::Result<void> moveAsideStrays(const std::vector<std::string>& targets,
                                   const std::vector<std::string>& named, std::string& fault,
                                   std::vector<std::string>& notes) {
    std::vector<std::string> all = targets;
    all.insert(all.end(), named.begin(), named.end());
    for (const auto& t : all) {
        std::string staged = stagedPath(t);
        if (!existsAsOtherThanFile(staged)) {
            continue;
        }
        if (fault.empty() && std::find(named.begin(), named.end(), t) != named.end()) {
            fault = "what stands under the name " + baseName(staged) + " is not a file pgp made";
        }
        std::string aside = moveAside(staged);
        if (aside.empty()) {
            return util::Failure{util::visibleText(staged) +
                                 " is not a file that pgp made, and it cannot be moved aside: " +
                                 std::strerror(errno) +
                                 ". Move it out of the way, then give the command again."};
        }
        notes.push_back(util::visibleText(staged) +
                        " is not a file that pgp made; it was moved aside to " +
                        util::visibleText(aside) + ".");
    }
    return {};
}

// A journal that pgp cannot have written, for `fault`, moved aside with the
// keyrings left as they are.
util::Result<void> setAsideJournal(const std::string& journal, const std::string& fault,
                                   std::vector<std::string>& notes) {
    std::string aside = moveAside(journal);
    if (aside.empty()) {
        return util::Failure{"The journal " + util::visibleText(journal) +
                             " is not one pgp writes (" + fault +
                             "), and it cannot be moved aside: " + std::strerror(errno) +
                             ". Move it out of the way, then give the command again."};
    }
    notes.push_back("The journal " + util::visibleText(journal) + " is not one pgp writes (" +
                    fault + "); it was moved aside to " + util::visibleText(aside) +
                    ", and the keyrings are left as they were. Look at it, then remove it.");
    return {};
}

// Completes the change that the journal holds: the renames of the files it
// names, then the journal and the rest of what was staged go.
util::Result<void> completeJournal(const std::string& keyDir, const std::vector<std::string>& named,
                                   const std::vector<std::string>& targets) {
    if (auto renamed = rollForward(named); !renamed) {
        return util::Failure{renamed.error() + ". The last change to the keyrings in " +
                             util::visibleText(keyDir) +
                             " is not complete, and pgp reads them only once it is: it completes"
                             " the change as soon as this rename can be done."};
    }
    syncDir(keyDir);
    ::unlink(journalPath(keyDir).c_str());
    removeStaged(targets);
    syncDir(keyDir);
    return {};
}

}  // namespace

std::string journalPath(const std::string& keyDir) {
    return keyDir + kJournalName;
}

std::string stagedPath(const std::string& target) {
    return dirName(target) + "/." + baseName(target) + ".new";
}

util::Result<void> replaceableKeyring(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return {};
    }
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (!target.empty() && target[0] != '/') {
        target = dirName(path) + "/" + target;
    }
    char* real = ::realpath(path.c_str(), nullptr);
    std::string resolved = real != nullptr ? real : target;
    std::free(real);
    return util::Failure{
        util::visibleText(path) + " is a symbolic link to " + util::visibleText(resolved) +
        ". pgp replaces keyrings only inside the key directory, all together, so it does"
        " not change one through a link: to change it, make " +
        util::visibleText(dirName(resolved)) + " the key directory (PGPPATH=" +
        util::visibleText(dirName(resolved)) + "). Nothing was changed."};
}

ReplacementResult replaceTogether(const std::string& keyDir, const std::vector<NewFile>& files) {
    for (const auto& f : files) {
        if (auto replaceable = replaceableKeyring(f.path); !replaceable) {
            return {Replacement::NotDone, replaceable.error()};
        }
    }
    if (files.size() == 1) {
        auto written = writeFileAtomically(files[0].path, files[0].data, files[0].secrecy);
        if (written) {
            return {};
        }
        return {Replacement::NotDone, "Cannot write " + written.error() + "; no file was changed."};
    }
    std::vector<std::string> targets;
    std::string journal;
    for (const auto& f : files) {
        if (auto staged = stage(f); !staged) {
            removeStaged(targets);
            ::unlink(stagedPath(f.path).c_str());
            return {Replacement::NotDone, staged.error()};
        }
        targets.push_back(f.path);
        journal += baseName(f.path) + "\n";
    }
    // The change is made once the journal is in place.
    if (auto marked = writeFileAtomically(journalPath(keyDir), journal, Secrecy::Secret); !marked) {
        removeStaged(targets);
        return {Replacement::NotDone, marked.error()};
    }
    if (auto renamed = rollForward(targets); !renamed) {
        return {Replacement::Completing, renamed.error() + ". The change is kept in " +
                                             util::visibleText(journalPath(keyDir)) +
                                             ": the next pgp command in " +
                                             util::visibleText(keyDir) + " completes it."};
    }
    syncDir(keyDir);
    ::unlink(journalPath(keyDir).c_str());
    syncDir(keyDir);
    return {};
}

util::Result<void> settleReplacement(const std::string& keyDir,
                                     const std::vector<std::string>& targets,
                                     std::vector<std::string>& notes) {
    const std::string journal = journalPath(keyDir);
    std::vector<std::string> named;
    std::string fault;
    bool hasJournal = pathExists(journal);
    if (hasJournal) {
        fault = journalFault(keyDir, journal, named);
    }
    if (auto moved = moveAsideStrays(targets, named, fault, notes); !moved) {
        return moved;
    }
    if (hasJournal && !fault.empty()) {
        if (auto setAside = setAsideJournal(journal, fault, notes); !setAside) {
            return setAside;
        }
        hasJournal = false;
    }
    if (!hasJournal) {
        // No change was made: what was staged for it goes.
        removeStaged(targets);
        return {};
    }
    return completeJournal(keyDir, named, targets);
}

}  // namespace pgp
