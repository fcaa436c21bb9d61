/*
 * Puts the key directory into words for the user and warns when it holds two kinds of key store.
 * keyStoreInUse and noteBothKeyStores ask for the directory in use on each call, while the wording
 * functions take whichever directory they are given.
 */
#include "settings/key_directory.h"

#include "os/home_dir.h"
#include "settings/settings.h"
#include "ui/message_box.h"

namespace tambrilo {

namespace {

constexpr const char* kGnupgHomeLead = "your GnuPG keys in ";
constexpr const char* kPgp2Lead = "PGP 2 keyrings in ";
constexpr const char* kBothKeyStoresText =
    " holds PGP 2 keyring files and GnuPG's pubring.kbx: Tambrilo uses it as a PGP 2 key "
    "directory, and the keys in pubring.kbx are left aside.";

// `dir` with the user's home directory written "~".
std::string shortened(const std::string& dir) {
    std::string home = os::homeDirectory();
    // Stops at one character, so a home of "/" survives and is caught by the next test.
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    if (home.empty() || home == "/" || !dir.starts_with(home)) {
        return dir;
    }
    // The match must end at a whole name: with home "/home/u", "/home/u/keys" becomes "~/keys" but
    // "/home/u2" stays as it is.
    if (dir.size() == home.size() || dir[home.size()] == '/') {
        return "~" + dir.substr(home.size());
    }
    return dir;
}

}  // namespace

openpgp::KeyStoreKind keyStoreInUse() {
    return openpgp::keyStoreKind(keyringDirInUse());
}

KeyDirWords keyDirWords(const std::string& dir) {
    // Every kind other than GnupgHome gets the PGP 2 wording.
    const bool home = openpgp::keyStoreKind(dir) == openpgp::KeyStoreKind::GnupgHome;
    return {home ? kGnupgHomeLead : kPgp2Lead, shortened(dir)};
}

void noteBothKeyStores(ui::Application& app) {
    if (const std::string dir = keyringDirInUse(); openpgp::holdsBothKeyStores(dir)) {
        ui::messageBox(app, shortened(dir) + kBothKeyStoresText, ui::MessageKind::Information,
                       ui::mb::kOk);
    }
}

std::string keyDirInWords(const std::string& dir) {
    if (dir.empty()) {
        return {};
    }
    KeyDirWords words = keyDirWords(dir);
    return words.lead + words.place;
}

}  // namespace tambrilo
