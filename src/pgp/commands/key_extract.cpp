#include <unistd.h>

#include <cstdlib>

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

}  // namespace

int keyExtract(Context& c) {
    const auto& w = c.args.words;
    bool filter = c.args.filter;
    if (!filter && (w.size() % 2 != 0 || w.empty())) {
        c.terminal.say("Give the user id and then the key file, each the same number of words.");
        return kFailure;
    }
    // In filter mode every word is the user id and the key goes to standard output.
    std::string uid = joinWords(w, 0, filter ? w.size() : w.size() / 2);
    std::string file = filter ? "" : joinWords(w, w.size() / 2, w.size());
    if (!filter && extension(file).empty()) {
        file += c.args.armour ? ".asc" : ".pgp";
    }
    // Not even with +force: a key written over secring.pgp or the journal
    // would lose the keys or the last change.
    if (!filter && c.session.isOwnFile(file)) {
        c.terminal.say("The key file " + fullPath(file) +
                       " would be a file of the key directory itself; nothing was written.");
        return kFailure;
    }
    bool secret = namesSecring(c);
    std::vector<ListedKey> keys = secret ? c.session.listSecret() : c.session.listPublic(false);
    const ListedKey* key = chooseKey(c, keys, uid, "the key");
    if (key == nullptr || (!filter && !outputAllowed(c, file, c.session.pubringPath()))) {
        return kFailure;
    }
    std::string data;
    if (secret) {
        data = c.session.secretKeyData(key->fingerprint).value_or("");
        if (c.args.armour && !data.empty()) {
            data = openpgp::armour(data, "PRIVATE KEY BLOCK");
        }
    } else {
        GpgJob job;
        job.args = {"--export", key->fingerprint};
        if (c.args.armour) {
            job.args.insert(job.args.begin(), "--armor");
        }
        data = c.session.gpg(Rings::Public).run(job).output;
    }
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
