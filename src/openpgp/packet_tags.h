#pragma once

// The packet tags of OpenPGP that the readers tell apart, named once for all
// of them.

namespace openpgp::tag {

inline constexpr int kPublicKeyEncrypted = 1;
inline constexpr int kSignature = 2;
inline constexpr int kSymmetricKeyEncrypted = 3;
inline constexpr int kOnePassSignature = 4;
inline constexpr int kSecretKey = 5;
inline constexpr int kPublicKey = 6;
inline constexpr int kSecretSubkey = 7;
inline constexpr int kCompressed = 8;
inline constexpr int kMarker = 10;
inline constexpr int kLiteral = 11;
inline constexpr int kUserId = 13;
inline constexpr int kPublicSubkey = 14;
inline constexpr int kUserAttribute = 17;

}  // namespace openpgp::tag
