/*
 * Turns config.txt into a Config by taking each line apart at its first '=' and acting on two
 * names; when readWholeFile gives nothing the defaults stand, a line without '=' is passed over,
 * and a repeated setting takes its last value.
 */
#include "pgp/options/config.h"

#include "pgp/base/files.h"
#include "pgp/base/text.h"

namespace pgp {

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::string unquote(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        return s.substr(1, s.size() - 2);
    }
    return s;
}

}  // namespace

Config readConfig(const std::string& keyDir) {
    Config config;
    auto text = readWholeFile(keyDir + "/config.txt");
    if (!text) {
        return config;
    }
    for (const auto& raw : splitFields(*text, '\n')) {
        std::string line = trim(raw.substr(0, raw.find('#')));
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string name = lower(trim(line.substr(0, eq)));
        std::string value = unquote(trim(line.substr(eq + 1)));
        if (name == "myname") {
            config.myName = value;
        } else if (name == "clearsig") {
            std::string v = lower(value);
            // Any other value, the empty one included, turns clearSig off; it does not fall back
            // to the default of true.
            config.clearSig = v == "on" || v == "yes" || v == "1" || v == "true";
        }
    }
    return config;
}

}  // namespace pgp
