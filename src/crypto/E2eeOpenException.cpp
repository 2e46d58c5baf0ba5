/*
 * Composes the text in the constructor, so that the noexcept what() merely hands out a stored
 * pointer.
 */
#include "crypto/E2eeOpenException.h"

namespace crypto {

E2eeOpenException::E2eeOpenException(E2eeOpenFailure failure)
    : m_failure(failure)
    , m_text(std::string("E2eeOpenException(E2eeOpenFailure.")
          + (failure == E2eeOpenFailure::Undecryptable ? "undecryptable" : "noSession") + ")")
{ }

} // namespace crypto
