// Inner payload decoding and applying it to a message record: never a crash.
#include "crypto/E2eeInner.h"

#include "models/Message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &candidate : {text, QStringLiteral("e2j:") + text}) {
        const crypto::E2eeInner inner = crypto::E2eeInner::decode(candidate);
        model::Message message;
        message.poll = model::PollData();
        message.poll->options.push_back(model::PollOption());
        inner.applyTo(message);
    }
    return 0;
}
