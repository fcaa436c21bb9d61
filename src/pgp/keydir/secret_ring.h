#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pgp/gpg/gpg.h"

// secring.pgp, the master copy of a PGP 2 key directory's secret keys, as
// the command read it: its key blocks, each with its fingerprint as GnuPG
// reads it (found once, when first needed, by one gpg run over them all),
// and the blocks the command put in or took out, to be written back whole.

namespace pgp {

struct SecretBlock {
    std::string bytes;
    std::string fingerprint;  // empty for a version-3 key
    int version = 0;
};

class SecretRing {
  public:
    void read(std::string bytes) { original_ = std::move(bytes); }
    bool empty() const { return original_.empty(); }
    // The blocks are split (and, unless `fingerprinted`, still without
    // fingerprints).
    bool known() const { return blocks_.has_value(); }
    void split();

    // Every block with its fingerprint; `gpg` reads them (GnuPG's view of
    // the secret keys' public halves alone).
    std::vector<SecretBlock>& blocks(const Gpg& gpg);
    bool has(const std::string& fingerprint, const Gpg& gpg);
    void put(const std::string& fingerprint, std::string bytes, const Gpg& gpg);
    void remove(const std::string& fingerprint, const Gpg& gpg);

    // The version-4 blocks, one after the other, as GnuPG takes them.
    std::string modern() const;
    // The fingerprints of the version-4 blocks, when each has one already
    // (from a kept home's record, say); nothing otherwise.
    std::optional<std::vector<std::string>> modernFingerprints() const;
    // Gives each version-4 block the fingerprint of the key at its place in
    // a colon listing of them all; one gpg run a block when the listing has
    // not one key for each.
    void fingerprintFrom(std::string_view listing, const Gpg& gpg);
    // The fingerprints as a kept home recorded them ("-" for version 3),
    // when they still fit the blocks.
    void takeFingerprints(const std::vector<std::string>& fingerprints);
    // The same for the kept home to record; empty when the blocks changed.
    std::vector<std::string> fingerprintsToKeep() const;

    // Blocks were put in or taken out, and not yet written.
    bool changed() const { return changed_; }
    std::string joined() const;
    void written() { changed_ = false; }

  private:
    std::string original_;
    std::optional<std::vector<SecretBlock>> blocks_;
    bool changed_ = false;
};

// The fingerprint of one key block, as `gpg` reads it (empty when it cannot).
std::string fingerprintOfBlock(const Gpg& gpg, const std::string& block);

}  // namespace pgp
