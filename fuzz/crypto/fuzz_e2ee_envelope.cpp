// Envelope recognition and decoding, and a ratchet message fed to a session: never a crash, and a
// rejected message leaves the session as it was.
#include "crypto/CryptoError.h"
#include "crypto/E2eeEnvelope.h"
#include "crypto/Primitives.h"
#include "crypto/RatchetState.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString wrapped = crypto::E2eeEnvelope::prefix()
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).toBase64());
    for (const QString &candidate : {text, wrapped}) {
        (void)crypto::E2eeEnvelope::parse(candidate);
        (void)crypto::E2eeEnvelope::isFanout(candidate);
        (void)crypto::E2eeEnvelope::fanoutFromUser(candidate);
    }

    static const crypto::KeyPair spk = crypto::Primitives::x25519FromSeed(QByteArray(32, '\x07'));
    crypto::RatchetState state = crypto::RatchetState::responder(QByteArray(32, '\x01'), spk);
    const crypto::RatchetState before = state;
    try {
        state.decrypt(text);
    } catch (const crypto::CryptoError &) {
        if (!(state == before))
            std::abort();
    }
    return 0;
}
