#pragma once

#include <string>
#include <vector>

// Runs the built pgp on a pseudo-terminal (answers typed ahead on it, pass
// phrases through PGPPASSFD) and gpg itself for cross-checks, in throwaway
// directories with HOME pointing at a temporary directory.

namespace pgptest {

struct Outcome {
    int exitCode = -1;
    std::string output;  // everything shown on the terminal
};

std::string MakeTempDir(const std::string& prefix);
void RemoveTree(const std::string& path);
void CopyTree(const std::string& from, const std::string& to);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
bool Exists(const std::string& path);

// pgp ARGS in `cwd`, with `answers` typed on the terminal and each line of
// `passphrases` readable on PGPPASSFD (no PGPPASSFD when empty).
Outcome RunPgp(const std::string& cwd, const std::vector<std::string>& args,
               const std::string& answers = "", const std::vector<std::string>& passphrases = {});

// gpg with its own home (`gpgHome`), the given arguments, standard input
// `input`; the pass phrase, when given, through --passphrase-fd.
Outcome RunGpg(const std::string& gpgHome, const std::vector<std::string>& args,
               const std::string& input = "", const std::string& passphrase = "");
// gpg reading the key directory's keyrings and trust database.
std::vector<std::string> KeyDirArgs(const std::string& keyDir);
void StopAgent(const std::string& gpgHome);

}  // namespace pgptest
