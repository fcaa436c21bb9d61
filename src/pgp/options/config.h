#pragma once

#include <string>

// The settings of config.txt in the key directory that our pgp honours, as
// PGP 2 read them: MyName (the default signing key) and ClearSig. Every other
// setting is ignored.

namespace pgp {

struct Config {
    std::string myName;
    bool clearSig = true;
};

Config readConfig(const std::string& keyDir);

}  // namespace pgp
