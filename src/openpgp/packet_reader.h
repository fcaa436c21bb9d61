#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The one reader of OpenPGP packet headers and packets (RFC 4880 4.2, RFC
// 9580 4.2), in either header format and with every length the standard
// defines: the new format's one-, two- and five-byte lengths and its partial
// body lengths, the old format's one-, two- and four-byte lengths and its
// indeterminate length (the body runs to the end of the data). Partial
// lengths are taken only as the standard allows them: on the packets of data
// alone (literal, compressed and encrypted data), the first chunk at least
// 512 bytes, the last one given by a length of its own. Key blocks, key
// listings and the shapes of messages are all read with it. Nothing is ever
// read past the end of the data.

namespace openpgp {

// How a packet header gives the length of the body.
enum class LengthForm {
    Definite,       // one number
    Partial,        // chunks of a power of two bytes each, the last of a definite length
    Indeterminate,  // to the end of the data (the old format only)
    CutOff,         // the data ends inside the header: the length is not known
};

struct PacketHeader {
    int tag = -1;
    LengthForm lengthForm = LengthForm::Definite;
    std::size_t bodyOffset = 0;  // where the body, or its first chunk, starts
    // Of the body when definite, of the first chunk when partial, of the rest
    // of the data when indeterminate; 0 when cut off. It may run past the end.
    std::size_t bodySize = 0;
};

// The tag of a packet whose header starts at `at`, read from its first byte
// alone; -1 when that byte starts no packet.
int packetTag(std::string_view data, std::size_t at);

// The header at `at`, or nothing when the bytes there are not one that the
// standard allows: no packet there, a length octet of no length form, a
// partial length on a packet that may not have one or with a first chunk
// under 512 bytes. A header cut off by the end of the data is given, with
// its tag and LengthForm::CutOff.
std::optional<PacketHeader> readHeader(std::string_view data, std::size_t at);

struct Packet {
    int tag = -1;
    LengthForm lengthForm = LengthForm::Definite;  // never CutOff
    std::size_t offset = 0;                        // of the header
    std::size_t next = 0;                          // the byte after the packet
    std::string_view body;  // into the data, or into the caller's buffer when partial
};

// The whole packet at `at`, or nothing when its header is not allowed (see
// readHeader) or the packet runs past the end of the data. A body sent in
// partial lengths is joined into `joined`, which must outlive the use of
// `body`.
std::optional<Packet> readPacket(std::string_view data, std::size_t at, std::string& joined);

}  // namespace openpgp
