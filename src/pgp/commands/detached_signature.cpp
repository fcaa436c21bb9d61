#include "pgp/commands/detached_signature.h"

#include "pgp/base/files.h"
#include "pgp/base/text.h"
#include "pgp/commands/key_history.h"
#include "pgp/commands/signature_report.h"
#include "util/visible_text.h"

namespace pgp {

std::optional<std::string> signedDataFile(const Context& c, const Input& in) {
    if (c.args.filter) {
        return std::nullopt;
    }
    if (c.args.words.size() > 1) {
        return c.args.words[1];
    }
    std::string data = withoutExtension(in.file);
    if (lower(extension(in.file)) == ".sig" && !c.args.output && pathExists(data)) {
        return data;
    }
    return std::nullopt;
}

int checkDetached(Context& c, const std::string& file) {
    std::string data = c.args.words.size() > 1 ? c.args.words[1] : withoutExtension(file);
    if (data == file || !pathExists(data)) {
        auto typed = c.terminal.askLine("The signed file " + util::visibleText(data) +
                                        " is not there. Name of the signed file: ");
        if (!typed || typed->empty()) {
            c.terminal.say("No signed file; the signature was not checked.");
            return kFailure;
        }
        data = *typed;
    }
    VerifyHandler verify;
    GpgJob job;
    job.args = {"--verify", "--", file, data};
    job.handlers = {&verify};
    c.session.gpg(Rings::WithSecret).run(job);
    c.terminal.say("Signed file: " + data);
    VerifyResult result = verify.result();
    judgeByKeyHistory(c.session, result);
    return reportSignatures(c.terminal, result, c.session.version3KeyIds()) ? kSuccess : kFailure;
}

}  // namespace pgp
