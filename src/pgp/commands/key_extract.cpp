#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "openpgp/armour.h"
#include "pgp/base/files.h"
#include "pgp/base/pending_file.h"
#include "pgp/base/text.h"
#include "pgp/commands/key_common.h"

namespace pgp {

namespace {

// The path as it names the file from anywhere: relative ones put under the
// current directory.
std::string fullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    char* here = ::getcwd(nullptr, 0);
    std::string full = here != nullptr ? std::string(here) + "/" + path : path;
    std::free(here);
    return full;
}

// Where -kx puts the key: the user id and the key file given, each the same
// number of words; in filter mode every word is the user id and the key
// goes to standard output (the file then empty).
struct ExtractTarget {
    std::string userId;
    std::string file;
};

// The target the command's words give; nothing (the reason said) when they
// give none, or name a file of the key directory itself.
std::optional<ExtractTarget> extractTarget(Context& c) {
    const auto& w = c.args.words;
    bool filter = c.args.filter;
    if (!filter && (w.size() % 2 != 0 || w.empty())) {
        c.terminal.say("Give the user id and then the key file, each the same number of words.");
        return std::nullopt;
    }
    ExtractTarget target;
    target.userId = joinWords(w, 0, filter ? w.size() : w.size() / 2);
    if (filter) {
        return target;
    }
    target.file = joinWords(w, w.size() / 2, w.size());
    if (extension(target.file).empty()) {
        target.file += c.args.armour ? ".asc" : ".pgp";
    }
    // Not even with +force: a key written over secring.pgp or the journal
    // would lose the keys or the last change.
    if (c.session.isOwnFile(target.file)) {
        c.terminal.say("The key file " + fullPath(target.file) +
                       " would be a file of the key directory itself; nothing was written.");
        return std::nullopt;
    }
    return target;
}

// The key as it is extracted (armoured when the command asks): the secret
// key as secring.pgp keeps it, or the public key as gpg exports it. Empty
// when there is none.
std::string extractedKey(Context& c, const ListedKey& key, bool secret) {
    if (secret) {
        std::string data = c.session.secretKeyData(key.fingerprint).value_or("");
        return c.args.armour && !data.empty() ? openpgp::armour(data, "PRIVATE KEY BLOCK") : data;
    }
    GpgJob job;
    job.args = {"--export", key.fingerprint};
    if (c.args.armour) {
        job.args.insert(job.args.begin(), "--armor");
    }
    return c.session.gpg(Rings::Public).run(job).output;
}

}  // namespace

int keyExtract(Context& c) {
    auto target = extractTarget(c);
    if (!target) {
        return kFailure;
    }
    bool filter = c.args.filter;
    const std::string& file = target->file;
    bool secret = namesSecring(c);
    std::vector<ListedKey> keys = secret ? c.session.listSecret() : c.session.listPublic(false);
    const ListedKey* key = chooseKey(c, keys, target->userId, "the key");
    if (key == nullptr || (!filter && !outputAllowed(c, file, c.session.pubringPath()))) {
        return kFailure;
    }
    std::string data = extractedKey(c, *key, secret);
    if (filter && !data.empty()) {
        return writeStandardOutput(data) ? kSuccess : kFailure;
    }
    auto written = data.empty()
                       ? util::Result<void>(util::Failure{""})
                       : writeFileAtomically(file, data, secret ? Secrecy::Secret : Secrecy::Plain);
    if (!written) {
        c.terminal.say("The key was not extracted. " + written.error());
        return kFailure;
    }
    c.terminal.say("Key \"" + key->primaryUserId() + "\" written to " + fullPath(file) + ".");
    return kSuccess;
}

}  // namespace pgp
