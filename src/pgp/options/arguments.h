#pragma once

#include <optional>
#include <string>
#include <vector>

// A PGP 2.x command line taken apart: the option letters (combinable, as in
// -eat or -kvv), the "+name=value" settings, and the words after them, among
// which only -o and -u are options. For the key commands the last word is the
// keyring when it ends in ".pgp", and the words before it (or before -u) are
// the user id.

namespace pgp {

enum class Action {
    Usage,
    Encrypt,       // -e, or -s with e
    Sign,          // -s without e
    Conventional,  // -c
    Decrypt,       // no command letter: decrypt or check
    KeyAdd,
    KeyView,
    KeyRemove,
    KeyDisable,
    KeyEdit,
    KeySign,
    KeyExtract,
    KeyGenerate,
};

struct Arguments {
    Action action = Action::Usage;
    std::string letters;  // every option letter, in order
    bool batch = false;
    bool force = false;            // +force: overwrite output files without asking
    std::optional<bool> clearSig;  // +clearsig, over config.txt's ClearSig
    bool filter = false;
    bool armour = false, text = false, wipe = false, eyesOnly = false;
    bool sign = false, detached = false;
    bool showPager = false, keepName = false, keepSignature = false;  // -m -p -d
    bool certifications = false, fingerprints = false;                // -kvv, -kvc
    std::vector<std::string> words;  // the words that are not options
    std::optional<std::string> output;
    std::optional<std::string> signer;
    std::optional<std::string> keyring;
    std::string error;             // set for an unknown option or a malformed line
    bool passphraseGiven = false;  // PGP 2's -z, which we refuse
};

Arguments parseArguments(const std::vector<std::string>& args);

}  // namespace pgp
