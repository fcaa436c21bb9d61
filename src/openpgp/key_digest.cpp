/*
 * Computes SHA-1 and SHA-256 through one template, which sets libgcrypt up on first use and hashes
 * the whole input in one call.
 */
#include "openpgp/key_digest.h"

#include <gcrypt.h>

namespace openpgp {

namespace {

// libgcrypt wants to be initialised once before its first use.
void initialise() {
    static const bool done = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)done;
}

// N must be the digest length of `algorithm`, as libgcrypt writes that many bytes whatever the
// size of out.
template <std::size_t N>
std::array<std::uint8_t, N> digest(int algorithm, std::string_view data) {
    initialise();
    std::array<std::uint8_t, N> out{};
    gcry_md_hash_buffer(algorithm, out.data(), data.data(), data.size());
    return out;
}

}  // namespace

std::array<std::uint8_t, 20> sha1(std::string_view data) {
    return digest<20>(GCRY_MD_SHA1, data);
}

std::array<std::uint8_t, 32> sha256(std::string_view data) {
    return digest<32>(GCRY_MD_SHA256, data);
}

}  // namespace openpgp
