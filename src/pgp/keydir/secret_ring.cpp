/*
 * Splits the secret ring into key blocks on demand and edits them in memory. The first call of
 * blocks(), directly or through has, put or remove, splits original_ and runs gpg; later calls
 * reuse blocks_. Edits touch blocks_ and changed_ alone, while original_ keeps the bytes as read,
 * so joined() is what gives the current ring. modern, fingerprintFrom and joined dereference
 * blocks_ unchecked: the ring must have been split before them.
 */
#include "pgp/keydir/secret_ring.h"

#include "openpgp/packets.h"
#include "pgp/gpg/keylist.h"

namespace pgp {

namespace {

// Gives each version-4 block the fingerprint of the key at its place in a
// colon listing of them all; false when the listing has not one key for each.
bool assignFingerprints(std::vector<SecretBlock>& blocks, std::string_view listing) {
    auto keys = parseColonListing(listing);
    size_t modern = 0;
    for (const auto& b : blocks) {
        modern += b.version >= 4;
    }
    // Keys are matched by place alone, so the counts are compared before a block is touched. With
    // versions 3, 4, 4 and two listed keys, the second block gets keys[0], the third keys[1] and
    // the first stays empty; with one listed key nothing is assigned.
    if (keys.size() != modern) {
        return false;
    }
    size_t next = 0;
    for (auto& b : blocks) {
        if (b.version >= 4) {
            b.fingerprint = keys[next++].fingerprint;
        }
    }
    return true;
}

// gpg shows secret keys without GnuPG's agent: not to be started for that
// alone (the agent the command needs is started by pgp itself).
std::vector<std::string> showOnlyArgs() {
    return {"--no-autostart", "--import-options", "show-only", "--import"};
}

}  // namespace

std::string fingerprintOfBlock(const Gpg& gpg, const std::string& block) {
    GpgJob job;
    job.args = showOnlyArgs();
    job.input = &block;
    auto keys = parseColonListing(gpg.run(job).output);
    return keys.empty() ? "" : keys.front().fingerprint;
}

void SecretRing::split() {
    // A repeated split starts over from original_: fingerprints and edits held in the old blocks
    // are dropped.
    blocks_.emplace();
    auto blocks = openpgp::splitKeyBlocks(original_);
    for (const auto& b : blocks ? *blocks : std::vector<openpgp::KeyBlock>{}) {
        blocks_->push_back({original_.substr(b.offset, b.length), "", b.version});
    }
}

std::string SecretRing::modern() const {
    std::string modern;
    for (const auto& b : *blocks_) {
        if (b.version >= 4) {
            modern += b.bytes;
        }
    }
    return modern;
}

void SecretRing::fingerprintFrom(std::string_view listing, const Gpg& gpg) {
    if (assignFingerprints(*blocks_, listing)) {
        return;
    }
    // One block at a time, when GnuPG did not list them all in order.
    for (auto& b : *blocks_) {
        if (b.version >= 4) {
            b.fingerprint = fingerprintOfBlock(gpg, b.bytes);
        }
    }
}

std::vector<SecretBlock>& SecretRing::blocks(const Gpg& gpg) {
    // Blocks that are already split are returned as they are, without a gpg run: after a bare
    // split() their fingerprints stay empty until fingerprintFrom is called.
    if (!blocks_) {
        split();
        std::string all = modern();
        if (!all.empty()) {
            GpgJob job;
            job.args = showOnlyArgs();
            job.input = &all;
            fingerprintFrom(gpg.run(job).output, gpg);
        }
    }
    return *blocks_;
}

bool SecretRing::has(const std::string& fingerprint, const Gpg& gpg) {
    for (const auto& b : blocks(gpg)) {
        // Version-3 blocks carry an empty fingerprint, so an empty argument would otherwise match
        // the first of them.
        if (!fingerprint.empty() && b.fingerprint == fingerprint) {
            return true;
        }
    }
    return false;
}

void SecretRing::put(const std::string& fingerprint, std::string bytes, const Gpg& gpg) {
    changed_ = true;
    for (auto& b : blocks(gpg)) {
        if (b.fingerprint == fingerprint) {
            b.bytes = std::move(bytes);
            return;
        }
    }
    // A new block goes last and is marked version 4 without being parsed, so that modern() and
    // modernFingerprints() take it in.
    blocks(gpg).push_back({std::move(bytes), fingerprint, 4});
}

void SecretRing::remove(const std::string& fingerprint, const Gpg& gpg) {
    auto& all = blocks(gpg);
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->fingerprint == fingerprint) {
            all.erase(it);
            // Set only when a block was taken out; an unknown fingerprint leaves changed() as it
            // was. The erase invalidates the iterator, hence the return at once.
            changed_ = true;
            return;
        }
    }
}

void SecretRing::takeFingerprints(const std::vector<std::string>& fingerprints) {
    split();
    if (fingerprints.size() != blocks_->size()) {
        blocks_.reset();
        return;
    }
    for (size_t i = 0; i < fingerprints.size(); ++i) {
        // "-" must stand exactly where a version-3 block is: for versions 3, 4 the record "-",
        // "AB" fits and "AB", "-" does not. Any misfit drops the blocks as well, so that the next
        // blocks() call splits again and asks gpg.
        if (((*blocks_)[i].version >= 4) != (fingerprints[i] != "-")) {
            blocks_.reset();
            return;
        }
        (*blocks_)[i].fingerprint = fingerprints[i] == "-" ? "" : fingerprints[i];
    }
}

std::optional<std::vector<std::string>> SecretRing::modernFingerprints() const {
    std::vector<std::string> fingerprints;
    for (const auto& b : blocks_ ? *blocks_ : std::vector<SecretBlock>{}) {
        if (b.version >= 4 && b.fingerprint.empty()) {
            return std::nullopt;
        }
        if (b.version >= 4) {
            fingerprints.push_back(b.fingerprint);
        }
    }
    // A ring not yet split gives nothing, while a split one of version-3 blocks alone gives an
    // empty list.
    return blocks_ ? std::optional(std::move(fingerprints)) : std::nullopt;
}

std::vector<std::string> SecretRing::fingerprintsToKeep() const {
    std::vector<std::string> kept;
    if (blocks_ && !changed_) {
        for (const auto& b : *blocks_) {
            // The home's state separates fingerprints by spaces, where an empty one would vanish
            // and shift the rest. A version-4 block that gpg could not name is also recorded as
            // "-"; takeFingerprints then refuses the record and gpg is asked again.
            kept.push_back(b.fingerprint.empty() ? "-" : b.fingerprint);
        }
    }
    return kept;
}

std::string SecretRing::joined() const {
    std::string all;
    for (const auto& b : *blocks_) {
        all += b.bytes;
    }
    return all;
}

}  // namespace pgp
