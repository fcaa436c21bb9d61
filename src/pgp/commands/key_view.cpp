/*
 * Lists the keys of one ring on standard output, narrowed to those the command's words match. The
 * ring's keys are read in one go, filtered, and printed one by one with their state; a count and a
 * check of the output follow, then the note on version 3 keys.
 */
#include "pgp/base/files.h"
#include "pgp/base/text.h"
#include "pgp/commands/key_common.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

// What the key line says after the user id: revoked, expired or when it
// expires, switched off.
std::string keyState(const ListedKey& k) {
    // The marks add up: a revoked key with a later expiry date shows both. An expired key shows no
    // date.
    std::string state = k.revoked() ? " *** KEY REVOKED ***" : "";
    if (k.expired()) {
        state += " (expired)";
    } else if (!k.expires.empty()) {
        state += " (expires " + showDate(k.expires) + ")";
    }
    if (k.disabled()) {
        state += " [switched off]";
    }
    return state;
}

// One key in PGP 2's listing: its line with the first user id, the other
// user ids below it, each with its certifications and the fingerprint when
// asked for.
void showKey(const Context& c, const ListedKey& k) {
    const std::string state = keyState(k);
    bool first = true;
    for (const auto& u : k.userIds) {
        if (first) {
            std::printf("%s  %4d  %s %s %s%s\n", k.secret ? "sec" : "pub", k.bits, k.keyId.c_str(),
                        showDate(k.created).c_str(), util::visibleText(u.text).c_str(),
                        util::visibleText(state).c_str());
        } else {
            // The 39 blanks bring further user ids under the first: 11 columns up to the key ID,
            // 17 for a 16-digit ID and its space, 11 for a ten-character date and its space.
            std::printf("%39s%s\n", "", util::visibleText(u.text).c_str());
        }
        first = false;
        if (c.args.certifications) {
            for (const auto& s : u.certifications) {
                std::printf("sig         %s %s %s\n", s.keyId.c_str(), showDate(s.created).c_str(),
                            util::visibleText(s.userId).c_str());
            }
        }
    }
    if (c.args.fingerprints) {
        std::printf("          Key fingerprint = %s\n", showFingerprint(k.fingerprint).c_str());
    }
}

}  // namespace

int keyView(Context& c) {
    bool secret = namesSecring(c);
    std::string ring = secret ? c.session.secringPath() : c.session.pubringPath();
    // A missing ring is an error here only if the user named it.
    if (c.args.keyring && !pathExists(ring)) {
        c.terminal.say("There is no keyring " + util::visibleText(ring) + ".");
        return kFailure;
    }
    // `keys` must outlive the loop below, which uses pointers to its elements.
    auto keys = secret ? c.session.listSecret() : c.session.listPublic(c.args.certifications);
    std::string pattern = userIdWords(c);
    std::printf("Key ring: '%s'\n", util::visibleText(ring).c_str());
    std::printf("Type Bits  Key ID           Created    User ID\n");
    int shown = 0;
    for (const auto* k : matchKeys(keys, pattern)) {
        ++shown;
        showKey(c, *k);
    }
    std::printf("%d matching key%s found.\n", shown, shown == 1 ? "" : "s");
    // Output is buffered, so a full disk may show only at the flush; ferror also catches earlier
    // failed writes.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        c.terminal.say("Cannot write the listing to standard output.");
        return kFailure;
    }
    noteVersion3(c, secret ? c.session.version3Secret() : c.session.version3Public(), ring);
    // Finding nothing fails only when words were given: an empty ring listed without them is a
    // success.
    return shown > 0 || pattern.empty() ? kSuccess : kFailure;
}

}  // namespace pgp
