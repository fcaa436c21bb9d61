#include "pgp/commands/decrypt_input.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "openpgp/armour.h"
#include "pgp/base/files.h"
#include "pgp/base/text.h"
#include "util/result.h"

namespace pgp {

namespace {

using openpgp::MessageShape;

constexpr size_t kStartSize = 1 << 16;  // enough of a file to tell its kind
constexpr size_t kLeadingPackets = 8;
constexpr std::string_view kArmourLead = "-----BEGIN PGP ";

}  // namespace

bool isArmouredStart(std::string_view start) {
    return start.find(kArmourLead) != std::string_view::npos && openpgp::firstPacketTag(start) < 0;
}

namespace {

// The packets a file starts with: its own bytes, or those of its first armour.
std::string packetsOfStart(std::string_view start) {
    if (!isArmouredStart(start)) {
        return std::string(start);
    }
    return openpgp::dearmouredStart(start.substr(start.find(kArmourLead)), kStartSize / 2);
}

// What a PGP file is, from its start: armour by its header line and the
// packets inside it, binary data by its packets.
MessageShape shapeOfStart(std::string_view start, std::string_view packets) {
    if (isArmouredStart(start)) {
        size_t at = start.find(kArmourLead);
        std::string_view header = start.substr(at, start.find('\n', at) - at);
        if (startsWith(header, kSignedTextLead)) {
            return MessageShape::Signed;
        }
        if (startsWith(header, "-----BEGIN PGP PUBLIC KEY BLOCK") ||
            startsWith(header, "-----BEGIN PGP PRIVATE KEY BLOCK")) {
            return MessageShape::Keys;
        }
    }
    return openpgp::shapeOf(openpgp::leadingPacketTags(packets, kLeadingPackets));
}

}  // namespace

bool holdsSeveralSignedTexts(const std::string& file) {
    constexpr size_t kPiece = 1 << 16;
    const std::string needle = "\n" + std::string(kSignedTextLead);
    auto first = readPart(file, 0, kSignedTextLead.size());
    size_t found = first && *first == kSignedTextLead ? 1 : 0;
    for (size_t offset = 0;; offset += kPiece) {
        auto piece = readPart(file, offset, kPiece + needle.size() - 1);
        if (!piece) {
            return false;
        }
        for (size_t at = piece->find(needle); at != std::string::npos && at < kPiece;
             at = piece->find(needle, at + 1)) {
            if (++found > 1) {
                return true;
            }
        }
        if (piece->size() < kPiece + needle.size() - 1) {
            return false;
        }
    }
}

namespace {

// The start of a file for shapeOfStart: its first piece, or the piece from its
// first armour line on when text comes before the armour; why not, when the
// file cannot be read.
util::Result<std::string> startOf(const std::string& file) {
    auto start = readPart(file, 0, kStartSize);
    if (start && start->find(kArmourLead) == std::string::npos &&
        openpgp::firstPacketTag(*start) < 0) {
        if (auto at = findInFile(file, kArmourLead)) {
            start = readPart(file, *at, kStartSize);
        }
    }
    return start;
}

// The file named on the command line, or the same name with .pgp or .asc.
std::optional<std::string> inputFile(Context& c) {
    if (c.args.words.empty()) {
        c.terminal.say("Which file? Give the file name.");
        return std::nullopt;
    }
    std::string file = c.args.words.front();
    for (const char* ext : {"", ".pgp", ".asc"}) {
        if (pathExists(file + ext) && !isDirectory(file + ext)) {
            return file + ext;
        }
    }
    return file;
}

}  // namespace

std::optional<Input> readInput(Context& c) {
    Input in;
    if (c.args.filter) {
        in.spool.emplace();
        if (auto filled = in.spool->fill(STDIN_FILENO); !filled) {
            c.terminal.say("Cannot keep " + filled.error());
            return std::nullopt;
        }
        in.file = in.spool->path();
    } else {
        auto named = inputFile(c);
        if (!named) {
            return std::nullopt;
        }
        in.file = *named;
    }
    auto start = startOf(in.file);
    if (!start) {
        c.terminal.say("Cannot read the file " + start.error() + ".");
        return std::nullopt;
    }
    in.bytes = std::move(*start);
    in.packets = packetsOfStart(in.bytes);
    in.shape = shapeOfStart(in.bytes, in.packets);
    return in;
}

}  // namespace pgp
