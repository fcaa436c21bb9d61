#pragma once

#include <optional>
#include <string>
#include <string_view>

// Files as our pgp writes them: never half written (a temporary file beside
// the target, renamed over it when complete), keeping the mode and owner of
// the file that is replaced, new secret files with mode 0600; and wiping.

namespace pgp {

// Whole contents, or nothing with `error` set to a plain reason.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error);

// Up to `size` bytes from `offset` on (fewer at the end of the file).
std::optional<std::string> ReadPart(const std::string& path, size_t offset, size_t size,
                                    std::string& error);
// Where `needle` first occurs in the file, read a piece at a time.
std::optional<size_t> FindInFile(const std::string& path, std::string_view needle);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Same path, or the same file by device and inode.
bool SameFile(const std::string& a, const std::string& b);

std::string DirName(const std::string& path);  // "." for a bare name
std::string BaseName(const std::string& path);
// The name's extension (".txt"), empty when its last part has none.
std::string Extension(const std::string& path);
std::string WithoutExtension(const std::string& path);
std::string ReplaceExtension(const std::string& path, std::string_view extension);

enum class Secrecy { Plain, Secret };

// A temporary file beside `target`; Commit renames it over the target, the
// destructor removes it when not committed.
class PendingFile {
  public:
    PendingFile(std::string target, Secrecy secrecy);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    int fd() const { return fd_; }
    const std::string& tempPath() const { return temp_; }
    bool write(std::string_view data);
    // Appends the whole of another file, a piece at a time.
    bool copyFrom(const std::string& path);
    // Flushes, sets the mode (and owner) and renames; false with error() set.
    bool commit();
    // Points the file at another target in the same directory.
    void retarget(std::string target) { target_ = std::move(target); }
    // Output that can be made again (plain text, ciphertext) skips the flush
    // to disk before the rename; keyrings and keys never do.
    void setDurable(bool durable) { durable_ = durable; }

  private:
    std::string target_;
    std::string temp_;
    Secrecy secrecy_;
    int fd_ = -1;
    bool committed_ = false;
    bool durable_ = true;
    std::string error_;
};

bool WriteFileAtomically(const std::string& target, std::string_view data, Secrecy secrecy,
                         std::string& error, bool durable = true);

// Overwrites the file's bytes in place, flushes them to disk, removes it.
bool WipeFile(const std::string& path, std::string& error);

}  // namespace pgp
