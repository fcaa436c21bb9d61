/*
 * Reads a signature packet's body in order through a cursor and gathers what it states into one
 * Signature. Versions 2 and 3 keep their facts at fixed places; from version 4 on they come from
 * two areas of subpackets, the hashed one first. Both areas write to the same Signature, so a
 * later issuer replaces an earlier one and a conflict between them is flagged. Whether the body
 * was long enough is asked once, at the end.
 */
#include "openpgp/signature_packet.h"

#include "openpgp/body_cursor.h"
#include "openpgp/key_packet.h"

namespace openpgp {

namespace {

enum Subpacket : int {
    KCreationTime = 2,
    KKeyExpiration = 9,
    KIssuer = 16,
    KPrimaryUserId = 25,
    KIssuerFingerprint = 33,
};

void noteIssuer(Signature& sig, std::uint64_t keyId) {
    if (sig.issuer && *sig.issuer != keyId) {
        sig.issuersDisagree = true;
    }
    sig.issuer = keyId;
}

void noteIssuerFingerprint(BodyCursor& s, Signature& sig) {
    const int version = static_cast<int>(s.number(1));
    std::string_view fpr = s.take(s.left());
    // A 20-byte fingerprint needs key version 4, while one of 32 bytes is taken with any version;
    // others are ignored.
    if ((version != 4 || fpr.size() != 20) && fpr.size() != 32) {
        return;
    }
    // Going through the key id lets a fingerprint be checked against plain issuer subpackets as
    // well.
    noteIssuer(sig, keyIdOfFingerprint(fpr));
    if (!sig.issuerFingerprint.empty() && sig.issuerFingerprint != fpr) {
        sig.issuersDisagree = true;
    }
    sig.issuerFingerprint = fpr;
}

// The subpacket of `type` whose data `s` reads; those of the hashed area
// alone give the dates and the primary user id.
void noteSubpacket(int type, BodyCursor& s, bool hashed, Signature& sig) {
    switch (type) {
        case KCreationTime:
            if (hashed && s.left() == 4) {
                sig.created = static_cast<std::int64_t>(s.number(4));
            }
            break;
        case KKeyExpiration:
            if (hashed && s.left() == 4) {
                sig.keyLifetime = static_cast<std::int64_t>(s.number(4));
            }
            break;
        case KPrimaryUserId:
            if (hashed && s.left() == 1) {
                sig.primaryUserId = s.number(1) != 0;
            }
            break;
        case KIssuer:
            if (s.left() == 8) {
                noteIssuer(sig, s.number(8));
            }
            break;
        case KIssuerFingerprint:
            noteIssuerFingerprint(s, sig);
            break;
        default:
            break;
    }
}

// A subpacket's length: one, two or five bytes (RFC 4880 5.2.3.1).
std::size_t subpacketLength(BodyCursor& c) {
    const auto first = static_cast<std::size_t>(c.number(1));
    if (first == 255) {
        return static_cast<std::size_t>(c.number(4));
    }
    if (first >= 192) {
        // Bytes 193 and 5 give 256 + 5 + 192 = 453. Unlike in packet headers, 224 to 254 start a
        // two-byte length here too.
        return ((first - 192) << 8) + static_cast<std::size_t>(c.number(1)) + 192;
    }
    return first;
}

void readSubpackets(std::string_view area, bool hashed, Signature& sig) {
    BodyCursor c(area);
    while (c.ok() && c.left() > 0) {
        const std::size_t length = subpacketLength(c);
        std::string_view sub = c.take(length);
        // The length counts the type byte, so zero is malformed; it ends this area, but what was
        // noted before stays.
        if (!c.ok() || sub.empty()) {
            return;
        }
        BodyCursor s(sub.substr(1));
        // The top bit marks a subpacket as critical and is no part of the type: 0x90 is type 16.
        noteSubpacket(static_cast<unsigned char>(sub[0]) & 0x7f, s, hashed, sig);
    }
}

}  // namespace

std::optional<Signature> readSignaturePacket(std::string_view body) {
    BodyCursor c(body);
    Signature sig;
    const int version = static_cast<int>(c.number(1));
    if (version == 2 || version == 3) {
        // These versions hash exactly 5 bytes of the packet, the type and the four-byte date.
        if (c.number(1) != 5) {
            return std::nullopt;
        }
        sig.type = static_cast<int>(c.number(1));
        sig.created = static_cast<std::int64_t>(c.number(4));
        sig.issuer = c.number(8);
    } else if (version >= 4 && version <= 6) {
        sig.type = static_cast<int>(c.number(1));
        c.take(2);  // public-key and hash algorithms
        const std::size_t lengthBytes = version == 6 ? 4 : 2;
        std::string_view hashedArea = c.take(static_cast<std::size_t>(c.number(lengthBytes)));
        std::string_view unhashedArea = c.take(static_cast<std::size_t>(c.number(lengthBytes)));
        readSubpackets(hashedArea, true, sig);
        readSubpackets(unhashedArea, false, sig);
    } else {
        return std::nullopt;
    }
    if (!c.ok()) {
        return std::nullopt;
    }
    return sig;
}

}  // namespace openpgp
