#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file in which GnuPG's agent keeps a secret key that gpg --import gave
// it without its pass phrase: private-keys-v1.d/GRIP.key, holding the
// public numbers and the OpenPGP secret part just as the packet has it
// ("openpgp-native"), still encrypted under the key's own pass phrase (or in
// the clear, where the packet has it so). The agent takes the pass phrase
// when the key is first used, and protects the key its own way then. The file is the same, byte for
// byte, as the one the agent writes in its plain S-expression form; only the packet's bytes are
// rearranged here: nothing is decrypted, nothing is encrypted.

namespace openpgp {

struct AgentKeyFile {
    std::string name;      // GRIP.key
    std::string contents;  // a canonical S-expression
};

// The agent's file for the version 4 secret key or subkey packet whose body
// is given: RSA, DSA, ElGamal or a curve libgcrypt knows, its secret part
// protected as GnuPG and PGP 5 and later protect it (SHA-1 or sum check,
// iterated and salted S2K) or in the clear. Nothing for any other packet: a
// stub of a key on a card, another S2K or a body that cannot be read; gpg
// --import stays the way for those.
std::optional<AgentKeyFile> agentKeyFile(std::string_view secretKeyBody);

}  // namespace openpgp
