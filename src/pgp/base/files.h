#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "os/unique_fd.h"
#include "pgp/base/spool.h"
#include "util/result.h"

// Files as our pgp reads them, names of files, and wiping (writing them is
// pending_file.h's).

namespace pgp {

// "PATH: the system's reason" for the call that just failed on `path`.
std::string failureReason(const std::string& path);

// The process's file-creation mask, left as it is.
mode_t currentUmask();

// Reads of files refuse what is not a regular file (a device such as
// /dev/zero, a FIFO, a socket, also behind a symbolic link) and files larger
// than a limit, each with a plain reason.
constexpr size_t kReadLimit = size_t{256} << 20;
// Files of keys are read whole and copied on their way to gpg, and what gpg
// takes in is read back whole from its home: a limit far below kReadLimit
// keeps adding keys within bounded memory.
constexpr size_t kKeyFileLimit = size_t{16} << 20;
// The one name that reads standard input, whatever it is.
constexpr std::string_view kStandardInputPath = "/dev/stdin";

// `path` open for reading when it is a regular file; a plain reason when it
// is not, or cannot be opened. Opening never waits (for a FIFO's writer, say).
util::Result<os::UniqueFd> openRegularFile(const std::string& path);

// Whole contents, up to `limit` bytes, or a plain reason.
util::Result<std::string> readWholeFile(const std::string& path, size_t limit = kReadLimit);
// The same for a file whose reason to be missing or unreadable does not
// matter (a copy, a cache): nothing when it cannot be read.
std::optional<std::string> contentsIfReadable(const std::string& path, size_t limit = kReadLimit);
// A file of keys, whole, up to kKeyFileLimit bytes; `shown` names it in the
// reason when it is not read (standard input for a spool of it).
util::Result<std::string> readKeyFile(const std::string& path, const std::string& shown);
// "NAME: larger than 16 MiB, more than pgp reads at once"
std::string tooLargeToRead(const std::string& name, size_t limit);
// All of standard input, up to `limit` bytes.
util::Result<std::string> readStandardInput(size_t limit = kReadLimit);

// Up to `size` bytes from `offset` on (fewer at the end of the file).
util::Result<std::string> readPart(const std::string& path, size_t offset, size_t size);
// Where `needle` first occurs in the file, read a piece at a time.
std::optional<size_t> findInFile(const std::string& path, std::string_view needle);

bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
// Same path, or the same file by device and inode.
bool sameFile(const std::string& a, const std::string& b);

std::string dirName(const std::string& path);  // "." for a bare name
std::string baseName(const std::string& path);
// The name's extension (".txt"), empty when its last part has none.
std::string extension(const std::string& path);
std::string withoutExtension(const std::string& path);
std::string replaceExtension(const std::string& path, std::string_view extension);

// Overwrites the file's bytes in place, flushes them to disk, removes it.
util::Result<void> wipeFile(const std::string& path);

}  // namespace pgp
