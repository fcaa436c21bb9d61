/*
 * Decides from file names, types and sizes which kind of key store a directory is, and which
 * directory serves when none is named. The default directory comes from gnupgHomeFor and
 * gnupgHomeHasKeys, and the latter relies on keyStoreKind. Keyrings are only looked up with stat;
 * common.conf alone is opened. Nothing is cached, so each call sees the directory as it is at that
 * moment.
 */
#include "openpgp/key_store.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace openpgp {

namespace {

// The first blob of a keybox describes the file itself; keys follow it.
constexpr off_t kKeyboxHeaderBytes = 32;

bool isRegular(const std::string& path, off_t* size = nullptr) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (size != nullptr) {
        *size = st.st_size;
    }
    return true;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string inDir(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

// The option's word alone on a line, before any comment, as GnuPG reads it.
bool namesOption(const std::string& line, std::string_view option) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, option.size(), option) != 0) {
        return false;
    }
    const auto after = start + option.size();
    // The word has to end here, so that a longer option with the same start does not match:
    // "use-keyboxd # x" counts, "use-keyboxd2" does not. The '\r' admits lines ending in CRLF.
    return after == line.size() || line[after] == ' ' || line[after] == '\t' ||
           line[after] == '\r' || line[after] == '#';
}

}  // namespace

KeyStoreKind keyStoreKind(const std::string& dir) {
    if (isRegular(inDir(dir, "pubring.pgp"))) {
        return KeyStoreKind::Pgp2;
    }
    if (isRegular(inDir(dir, "pubring.kbx"))) {
        return KeyStoreKind::GnupgHome;
    }
    // A pubring.gpg without the directory beside it falls through to Pgp2, as an empty or missing
    // directory does.
    if (isRegular(inDir(dir, "pubring.gpg")) && isDirectory(inDir(dir, "private-keys-v1.d"))) {
        return KeyStoreKind::GnupgHome;
    }
    return KeyStoreKind::Pgp2;
}

bool holdsBothKeyStores(const std::string& dir) {
    return isRegular(inDir(dir, "pubring.pgp")) && isRegular(inDir(dir, "pubring.kbx"));
}

bool gnupgHomeHasKeys(const std::string& dir) {
    if (keyStoreKind(dir) != KeyStoreKind::GnupgHome) {
        return false;
    }
    off_t size = 0;
    // A keybox of exactly 32 bytes is a header with no keys after it; pubring.gpg has no such
    // header, so there one byte is enough.
    if (isRegular(inDir(dir, "pubring.kbx"), &size) && size > kKeyboxHeaderBytes) {
        return true;
    }
    return isRegular(inDir(dir, "pubring.gpg"), &size) && size > 0;
}

bool usesKeyboxd(const std::string& dir) {
    std::ifstream in(inDir(dir, "common.conf"));
    std::string line;
    while (std::getline(in, line)) {
        if (namesOption(line, "use-keyboxd")) {
            return true;
        }
    }
    return false;
}

std::string defaultKeyDirFor(const std::string& userHome) {
    const std::string pgp2 = inDir(userHome, kPgp2KeyDirName);
    struct stat st {};
    // lstat does not follow links, so even a dangling .pgp link counts as present.
    if (::lstat(pgp2.c_str(), &st) == 0) {
        return pgp2;
    }
    if (std::string gnupg = gnupgHomeFor(userHome); !gnupg.empty() && gnupgHomeHasKeys(gnupg)) {
        return gnupg;
    }
    return pgp2;
}

std::string gnupgHomeFor(const std::string& userHome) {
    const char* set = std::getenv("GNUPGHOME");
    if (set != nullptr && set[0] == '/') {
        return set;
    }
    // Otherwise inDir would turn an empty home into "/.gnupg", at the root.
    if (userHome.empty()) {
        return {};
    }
    return inDir(userHome, ".gnupg");
}

}  // namespace openpgp
