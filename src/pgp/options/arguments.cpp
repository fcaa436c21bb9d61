#include "pgp/options/arguments.h"

#include "pgp/base/text.h"

namespace pgp {

namespace {

bool allOf(const std::string& s, std::string_view allowed) {
    return !s.empty() && s.find_first_not_of(allowed) == std::string::npos;
}

bool isKeyAction(Action a) {
    return a == Action::KeyAdd || a == Action::KeyView || a == Action::KeyRemove ||
           a == Action::KeyDisable || a == Action::KeyEdit || a == Action::KeySign ||
           a == Action::KeyExtract || a == Action::KeyGenerate;
}

// Each key command's letter, and the modifier letters it takes after it.
struct KeyLetter {
    char letter;
    Action action;
    std::string_view modifiers;
};

constexpr KeyLetter kKeyLetters[] = {
    {'a', Action::KeyAdd, "f"},      {'v', Action::KeyView, "vc"},   {'r', Action::KeyRemove, ""},
    {'d', Action::KeyDisable, ""},   {'e', Action::KeyEdit, ""},     {'s', Action::KeySign, ""},
    {'x', Action::KeyExtract, "af"}, {'g', Action::KeyGenerate, ""},
};

const KeyLetter* keyLetter(char letter) {
    for (const KeyLetter& k : kKeyLetters) {
        if (k.letter == letter) {
            return &k;
        }
    }
    return nullptr;
}

// What the modifiers of a key command ask for: a filter and armour for the
// commands that read or write keys, certifications and fingerprints for -kv.
void takeKeyModifiers(const std::string& mods, Arguments& a) {
    auto has = [&](char c) { return mods.find(c) != std::string::npos; };
    switch (a.action) {
        case Action::KeyAdd:
            a.filter = a.filter || has('f');
            break;
        case Action::KeyView:
            a.certifications = has('v');
            a.fingerprints = has('c');
            break;
        case Action::KeyExtract:
            a.armour = a.armour || has('a');
            a.filter = a.filter || has('f');
            break;
        default:
            break;
    }
}

// -k followed by one key command letter and its own modifiers.
void parseKeyLetters(const std::string& rest, Arguments& a) {
    if (rest.empty()) {
        a.error = "-k needs a key command letter";
        return;
    }
    const KeyLetter* command = keyLetter(rest[0]);
    if (command == nullptr) {
        a.error = "unknown option -k" + rest;
        return;
    }
    a.action = command->action;
    const std::string mods = rest.substr(1);
    takeKeyModifiers(mods, a);
    if (!mods.empty() && !allOf(mods, command->modifiers)) {
        a.error = "unknown option -k" + rest;
    }
}

// The letters of -e, -s and -c: what is made, and how.
void parseMessageLetters(Arguments& a, bool encrypt, bool sign) {
    const std::string& l = a.letters;
    auto has = [&](char c) { return l.find(c) != std::string::npos; };
    a.sign = sign;
    a.detached = has('b');
    if (a.detached && !sign) {
        a.error = "-b goes with -s";
    }
    if (has('p') || has('d')) {
        a.error = "unknown option -" + l;
    }
    a.action = encrypt ? Action::Encrypt : (sign ? Action::Sign : Action::Conventional);
}

// Letters that name no command: a file is decrypted (or its signature
// checked), and only the letters of decryption may be given.
void parseDecryptLetters(Arguments& a) {
    const std::string& l = a.letters;
    auto has = [&](char c) { return l.find(c) != std::string::npos; };
    if (has('a') || has('t') || has('w') || has('b')) {
        a.error = "unknown option -" + l;
        return;
    }
    a.action = Action::Decrypt;
    a.showPager = has('m');
    a.eyesOnly = false;
    a.keepName = has('p');
    a.keepSignature = has('d');
}

// The letters of the commands on a file, all of them known ones.
void parseFileLetters(Arguments& a) {
    const std::string& l = a.letters;
    auto has = [&](char c) { return l.find(c) != std::string::npos; };
    a.filter = has('f');
    a.armour = a.armour || has('a');
    a.text = a.text || has('t');
    a.wipe = has('w');
    a.eyesOnly = has('m');
    const bool encrypt = has('e'), sign = has('s'), conventional = has('c');
    if (conventional && (encrypt || sign)) {
        a.error = "-c does not combine with -e or -s";
        return;
    }
    if (encrypt || sign || conventional) {
        parseMessageLetters(a, encrypt, sign);
        return;
    }
    parseDecryptLetters(a);
}

void parseLetters(Arguments& a) {
    const std::string& l = a.letters;
    if (l.find('z') != std::string::npos) {
        a.passphraseGiven = true;
        return;
    }
    size_t k = l.find('k');
    if (k != std::string::npos) {
        if (k != 0 && !allOf(l.substr(0, k), "f")) {
            a.error = "unknown option -" + l;
            return;
        }
        a.filter = k != 0;
        parseKeyLetters(l.substr(k + 1), a);
        return;
    }
    if (l.find('h') != std::string::npos) {
        a.action = Action::Usage;
        if (!allOf(l, "h")) {
            a.error = "unknown option -" + l;
        }
        return;
    }
    if (!allOf(l, "estcabwmfpd")) {
        a.error = "unknown option -" + l;
        return;
    }
    parseFileLetters(a);
}

void takeOptions(std::vector<std::string>& rest, Arguments& a) {
    bool keyCommand = isKeyAction(a.action);
    std::vector<std::string> words;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == "-o") {
            if (i + 1 >= rest.size()) {
                a.error = "-o needs a file name";
                return;
            }
            a.output = rest[++i];
        } else if (rest[i] == "-u") {
            size_t end = i + 1;
            if (keyCommand) {
                while (end < rest.size() && rest[end] != "-o") {
                    ++end;
                }
            } else {
                end = std::min(rest.size(), i + 2);
            }
            if (end == i + 1) {
                a.error = "-u needs a user id";
                return;
            }
            a.signer = joinWords(rest, i + 1, end);
            i = end - 1;
        } else {
            words.push_back(rest[i]);
        }
    }
    a.words = std::move(words);
}

// For the key commands: the last argument is the keyring when it ends in
// ".pgp", except where it must be the key file itself (-ka with nothing
// before it; -kx when the words before it could not be split in two).
void takeKeyring(std::vector<std::string>& rest, Arguments& a) {
    if (rest.empty() || !endsWith(rest.back(), ".pgp")) {
        takeOptions(rest, a);
        return;
    }
    std::string last = rest.back();
    rest.pop_back();
    takeOptions(rest, a);
    // In filter mode the key file is standard input or output: no word for it.
    bool keyFile = !a.filter && ((a.action == Action::KeyAdd && a.words.empty()) ||
                                 (a.action == Action::KeyExtract && a.words.size() % 2 != 0));
    if (keyFile) {
        a.words.push_back(last);
    } else {
        a.keyring = last;
    }
}

// A "+name" or "+name=value" setting of PGP 2's that this pgp knows.
bool takeSetting(const std::string& word, Arguments& a) {
    std::string w = lower(word.substr(1));
    size_t eq = w.find('=');
    std::string name = w.substr(0, eq);
    std::string value = eq == std::string::npos ? "on" : w.substr(eq + 1);
    bool on = value == "on" || value == "yes" || value == "1" || value == "true";
    bool off = value == "off" || value == "no" || value == "0" || value == "false";
    if (name == "verbose") {  // how much PGP 2 said; ours says the same at every level
        return allOf(value, "0123456789");
    }
    if (!on && !off) {
        return false;
    }
    if (name == "batchmode") {
        a.batch = on;
    } else if (name == "force") {
        a.force = on;
    } else if (name == "armor" || name == "armour") {
        a.armour = a.armour || on;
    } else if (name == "textmode") {
        a.text = a.text || on;
    } else if (name == "clearsig") {
        a.clearSig = on;
    } else {
        return false;
    }
    return true;
}

// True for option letters that only say how to decrypt: -m, -p and -d.
bool onlyDecryptionLetters(const std::string& letters) {
    return allOf(letters, "mpd");
}

}  // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
    Arguments a;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& w = args[i];
        if (w.size() > 1 && w[0] == '+') {
            if (!takeSetting(w, a)) {
                a.error = "the setting " + w +
                          " is not one this pgp knows (it knows +batchmode, +force,"
                          " +verbose=n, +armor, +textmode and +clearsig)";
                return a;
            }
            continue;
        }
        // One word of option letters, first; after it only -o and -u are
        // options, so that a user id or file name may start with "-". The
        // decryption options may also stand one to a word ("-m -p -d FILE",
        // as the shell writes them).
        if (w.size() > 1 && w[0] == '-' && w != "-o" && w != "-u") {
            a.letters = w.substr(1);
            ++i;
            while (i < args.size() && onlyDecryptionLetters(a.letters) && args[i].size() > 1 &&
                   args[i][0] == '-' && onlyDecryptionLetters(args[i].substr(1))) {
                a.letters += args[i].substr(1);
                ++i;
            }
        }
        break;
    }
    std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
    if (a.letters.empty()) {
        if (rest.empty()) {
            a.action = Action::Usage;
            return a;
        }
        a.action = Action::Decrypt;
    } else {
        parseLetters(a);
        if (!a.error.empty() || a.passphraseGiven) {
            return a;
        }
    }
    if (isKeyAction(a.action)) {
        takeKeyring(rest, a);
    } else {
        takeOptions(rest, a);
    }
    return a;
}

}  // namespace pgp
