/*
 * Steps through the packets at the start of a message and lists each session-key packet, even one
 * with too short a body, since a byte missing from the body reads as -1 instead of failing.
 */
#include "openpgp/session_keys.h"

#include <algorithm>
#include <string>

#include "openpgp/packet_reader.h"

namespace openpgp {

namespace {

constexpr int kPublicKeySessionKey = 1, kSymmetricSessionKey = 3, kMarker = 10;
constexpr size_t kKeyIdSize = 8;

int byteAt(std::string_view body, size_t at) {
    return at < body.size() ? static_cast<unsigned char>(body[at]) : -1;
}

// Version 3 names the recipient by key id; version 6 by a key version and
// fingerprint of a length it gives (none for an anonymous recipient).
int publicKeyAlgorithm(std::string_view body, int version) {
    if (version == 3) {
        return byteAt(body, 1 + kKeyIdSize);
    }
    if (version == 6) {
        int length = byteAt(body, 1);
        // A fingerprint of 32 bytes and its key version give length 33, so the algorithm is at 35;
        // an anonymous recipient has length 0, which puts it at 2.
        return length < 0 ? -1 : byteAt(body, 2 + static_cast<size_t>(length));
    }
    return -1;
}

}  // namespace

std::vector<SessionKeyPacket> sessionKeyPackets(std::string_view message) {
    std::vector<SessionKeyPacket> found;
    std::string joined;
    size_t at = 0;
    while (auto p = readPacket(message, at, joined)) {
        // Moved on before the marker test, or `continue` would read the same marker forever.
        at = p->next;
        if (p->tag == kMarker) {
            continue;
        }
        if (p->tag != kPublicKeySessionKey && p->tag != kSymmetricSessionKey) {
            break;
        }
        SessionKeyPacket s;
        s.tag = p->tag;
        s.version = std::max(byteAt(p->body, 0), 0);
        if (p->tag == kPublicKeySessionKey) {
            s.algorithm = publicKeyAlgorithm(p->body, s.version);
        }
        found.push_back(s);
    }
    return found;
}

}  // namespace openpgp
