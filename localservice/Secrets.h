#pragma once

#include <cstdint>
#include <string>

namespace localservice {

// Password hashes, bearer tokens, one-time codes and the service's own certificate.
namespace secrets {

std::string hashPassword(const std::string &password);
bool checkPassword(const std::string &password, const std::string &stored);

// A fresh random text of `bytes` random bytes, hex encoded.
std::string randomHex(int bytes);
// A fresh random TOTP secret of `bytes` random bytes, base32 encoded (RFC 4648, no padding).
std::string randomBase32(int bytes);
// Six random decimal digits.
std::string randomCode();
std::string sha256Hex(const std::string &text);
// Compares in time independent of where the texts differ.
bool equalSecret(const std::string &a, const std::string &b);

// RFC 6238 (SHA-1, 30 s steps, 6 digits) for a base32 secret; an empty text for a bad secret.
std::string totpCode(const std::string &base32Secret, std::int64_t unixSeconds);
// Accepts the code of the current step and of one step either side.
bool checkTotp(const std::string &base32Secret, const std::string &code, std::int64_t unixSeconds);

struct KeyPair
{
    std::string keyPem;
    std::string certPem;
};
// A self-signed EC P-256 certificate for "localhost" and 127.0.0.1.
KeyPair makeCertificate();

} // namespace secrets
} // namespace localservice
