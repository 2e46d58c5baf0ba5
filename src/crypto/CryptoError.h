#pragma once

#include <stdexcept>
#include <string>

namespace crypto {

// A failure of the encryption layer: bad input, a failed tag or a failed library call.
class CryptoError : public std::runtime_error
{
public:
    explicit CryptoError(const std::string &what)
        : std::runtime_error(what)
    { }
};

} // namespace crypto
