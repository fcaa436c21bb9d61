#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Reads one OpenPGP packet at a time, in either header format and with every
// kind of length: one-, two- and five-byte lengths, partial body lengths (the
// chunks are joined) and the old format's indeterminate length (to the end of
// the data). Nothing is ever read past the end of the data.

namespace openpgp {

struct Packet {
    int tag = -1;
    std::size_t offset = 0;  // of the header
    std::size_t next = 0;    // the byte after the packet
    std::string_view body;   // into the data, or into the caller's buffer
};

// The packet starting at `at`, or nothing when its header is malformed or it
// runs past the end. A body sent in partial lengths is joined into `joined`,
// which must outlive the use of `body`.
std::optional<Packet> readPacket(std::string_view data, std::size_t at, std::string& joined);

}  // namespace openpgp
