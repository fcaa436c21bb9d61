/*
 * Rebuilds full secret keys by taking the public block as the template and swapping in secret
 * packets. Blocks are first split into views of their packets, and a secret packet is matched to a
 * public one by comparing bodies. The outermost step tries the public blocks of the same input in
 * order for each secret block without signatures, and copies the other blocks as they are.
 */
#include "openpgp/secret_blocks.h"

#include <vector>

#include "openpgp/packet_reader.h"
#include "openpgp/packet_tags.h"
#include "openpgp/packets.h"

namespace openpgp {

namespace {

struct Piece {
    int tag = -1;
    std::string_view bytes;  // the whole packet, header included
    std::string_view body;
};

// The packets of a key block; key blocks never use partial lengths.
std::vector<Piece> piecesOf(std::string_view block) {
    std::vector<Piece> pieces;
    std::string joined;
    size_t at = 0;
    while (at < block.size()) {
        auto p = readPacket(block, at, joined);
        // A partial body would be a view into `joined`, which is gone on return. The empty result
        // makes a damaged block count as one without packets.
        if (!p || p->lengthForm == LengthForm::Partial) {
            return {};
        }
        pieces.push_back({p->tag, block.substr(at, p->next - at), p->body});
        at = p->next;
    }
    return pieces;
}

// The secret packet of `tag` in `secret` whose key material is `publicBody`.
const Piece* secretFor(const std::vector<Piece>& secret, int tag, std::string_view publicBody) {
    for (const auto& s : secret) {
        // An empty public body would be a prefix of every secret one, hence the test for it.
        if (s.tag == tag && !publicBody.empty() && s.body.size() > publicBody.size() &&
            s.body.substr(0, publicBody.size()) == publicBody) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

bool holdsSignatures(std::string_view block) {
    for (const auto& p : piecesOf(block)) {
        if (p.tag == tag::kSignature) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> completedSecretBlock(std::string_view secretBlock,
                                                std::string_view publicBlock) {
    auto secret = piecesOf(secretBlock);
    auto pub = piecesOf(publicBlock);
    if (secret.empty() || pub.empty() || secret.front().tag != tag::kSecretKey ||
        pub.front().tag != tag::kPublicKey ||
        secretFor(secret, tag::kSecretKey, pub.front().body) != &secret.front()) {
        return std::nullopt;
    }
    std::string out;
    bool skipping = false;  // the signatures of a subkey left out
    for (const auto& p : pub) {
        if (p.tag == tag::kPublicKey) {
            out += secret.front().bytes;
        } else if (p.tag == tag::kPublicSubkey) {
            const Piece* s = secretFor(secret, tag::kSecretSubkey, p.body);
            // When only the second of two subkeys is found, the first and its signatures are
            // dropped, and the second clears the flag so that its own are kept.
            skipping = s == nullptr;
            if (s != nullptr) {
                out += s->bytes;
            }
        } else if (!skipping) {
            out += p.bytes;
        }
    }
    return out;
}

std::string withSecretBlocksCompleted(std::string_view keys) {
    auto blocks = splitKeyBlocks(keys);
    if (!blocks) {
        return std::string(keys);
    }
    std::string out;
    for (const auto& b : *blocks) {
        std::string_view block = keys.substr(b.offset, b.length);
        std::optional<std::string> completed;
        if (b.secret && !holdsSignatures(block)) {
            for (const auto& other : *blocks) {
                if (!other.secret && !completed) {
                    completed =
                        completedSecretBlock(block, keys.substr(other.offset, other.length));
                }
            }
        }
        // The public block used for completion stays in the output too, as a block of its own.
        out += completed ? *completed : std::string(block);
    }
    return out;
}

}  // namespace openpgp
