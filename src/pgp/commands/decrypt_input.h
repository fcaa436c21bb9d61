#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "openpgp/packets.h"
#include "pgp/base/spool.h"
#include "pgp/commands/pgp_commands.h"

// The input of decryption and signature checks: the file named (or standard
// input, spooled), its start and what kind of PGP file that start shows.

namespace pgp {

constexpr std::string_view kSignedTextLead = "-----BEGIN PGP SIGNED MESSAGE-----";

struct Input {
    std::string file;            // in filter mode the spool of standard input
    std::string bytes;           // the file's start
    std::string packets;         // the packets it starts with, out of their armour
    std::optional<Spool> spool;  // standard input in filter mode
    openpgp::MessageShape shape = openpgp::MessageShape::Unknown;
    bool encrypted() const { return shape == openpgp::MessageShape::Encrypted; }
};

// The input the command names, read as far as its kind shows; nullopt (with
// the reason said) when it cannot be read.
std::optional<Input> readInput(Context& c);

// Whether a file's start is armour (and not binary packets that hold the
// armour's text).
bool isArmouredStart(std::string_view start);

// Whether more than one line of the file opens a clear-signed text: which
// text a signature then covers is ambiguous.
bool holdsSeveralSignedTexts(const std::string& file);

}  // namespace pgp
