#pragma once

#include <exception>
#include <string>

namespace crypto {

enum class E2eeOpenFailure { Undecryptable, NoSession };

// An envelope this device knows but cannot open.
class E2eeOpenException : public std::exception
{
public:
    explicit E2eeOpenException(E2eeOpenFailure failure);
    E2eeOpenFailure failure() const { return m_failure; }
    // "E2eeOpenException(E2eeOpenFailure.undecryptable)" and the like.
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    E2eeOpenFailure m_failure;
    std::string m_text;
};

} // namespace crypto
