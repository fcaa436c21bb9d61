#pragma once

#include <optional>
#include <string>

// What makes a GnuPG home one that pgp must leave alone, found before gpg
// runs on it, each said in one line that names the cause: a home that GnuPG
// 2.4 keeps in keyboxd (Debian 12's gpg would make a new, empty keybox
// there), a home of another user, a home whose modes GnuPG calls unsafe, a
// keybox or trust database that a running gpg holds locked (gpg would wait
// for it without end), an agent that takes the connection and never answers.

namespace pgp {

// The home's directory itself: keyboxd, owner, modes.
std::optional<std::string> homeRefusal(const std::string& home);

// A lock of GnuPG's on the home's keys or trust database that a live
// process holds, named with the process; nothing when there is none or only
// one left by a process that has ended (gpg takes such a lock over itself).
std::optional<std::string> heldLock(const std::string& home);

// Where GnuPG puts the agent's sockets for `home` (an absolute path without
// a trailing slash), found as GnuPG finds it, without running gpgconf: below
// /run/user/UID/gnupg when that is the user's and private, in a directory
// named for the home unless it is the standard home; else the home itself.
std::string agentSocketDir(const std::string& home);

// GnuPG's zbase32 (as its socket directories are named) of `bits` bits of
// `data`.
std::string zbase32(const unsigned char* data, size_t bits);

}  // namespace pgp
