#pragma once

// The agent's configuration in a GnuPG home that a test makes to check pgp's
// work with gpg: key files in the plain S-expression form. GnuPG 2.2's newer
// "Key:" form squeezes runs of spaces, strings included, and a secret key
// whose protection's salt holds two spaces (about one salt in 30 000) is then
// never unlocked by its pass phrase; each test program makes keys afresh.

namespace harness {

inline constexpr const char* kCheckingHomeAgentConf = "disable-extended-key-format\n";

}  // namespace harness
