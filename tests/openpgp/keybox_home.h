#pragma once

#include <string>

#include "openpgp/gpg_keyring.h"

// A GnuPG home as gpg 2.2 leaves it, of every kind of key it makes: the keys
// of gpg_keyring's home (ed25519 with two user ids, RSA, expired, revoked),
// a cv25519 encryption subkey on Alice's key, a DSA key with an ElGamal
// subkey, a NIST P-256 key with a P-384 encryption subkey and a brainpool
// key. A key deleted after it was made leaves an empty slot in the keybox,
// and gpgsm has put a certificate there too. Rob's secret key is deleted;
// of the NIST key only the subkey's secret is left, as after moving the
// primary key off the machine.

namespace keybox_home {

class KeyboxHome : public gpg_keyring::GnuPGHome {
  public:
    KeyboxHome() {
        const std::string gen = "--quick-gen-key ";
        gpg("--quick-add-key " + fingerprint("alice@example.org") + " cv25519 encr 0");
        gpg(gen + "'Dee Essay <dee@example.org>' dsa2048 sign 0");
        gpg("--quick-add-key " + fingerprint("dee@example.org") + " elg2048 encr 0");
        gpg(gen + "'Nis Tee <nist@example.org>' nistp256 sign 0");
        gpg("--quick-add-key " + fingerprint("nist@example.org") + " nistp384 encr 0");
        gpg(gen + "'Bry Pool <pool@example.org>' brainpoolP256r1 sign 0");
        gpg(gen + "'Gone Away <gone@example.org>' ed25519 sign 0");
        gone_ = fingerprint("gone@example.org");
        gpg("--delete-secret-and-public-key " + gone_);
        gpg("--delete-secret-keys " + fingerprint("rob@example.org"));
        const std::string grip =
            field(gpg("--with-keygrip --with-colons --list-keys nist@example.org"), "grp", 9);
        gpg_keyring::capture("rm " + dir() / ("private-keys-v1.d/" + grip + ".key"));
        // The first certificate of the system's bundle.
        gpg_keyring::capture(
            "sed -n '1,/END CERTIFICATE/p' /etc/ssl/certs/ca-certificates.crt | "
            "GNUPGHOME=" +
            dir().path() + " gpgsm --batch --import >/dev/null 2>&1");
    }

    std::string fingerprint(const std::string& who) const {
        return field(gpg("--with-colons --fingerprint " + who), "fpr", 9);
    }
    // The fingerprint of the key that was deleted.
    const std::string& gone() const { return gone_; }
    std::string keybox() const { return dir() / "pubring.kbx"; }

  private:
    std::string gone_;
};

}  // namespace keybox_home
