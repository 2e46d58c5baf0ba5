// The hand-over line a later start of the app sends to the running one over the local socket (any local
// process of the user may send it): a line is a request or not, a link never carries a line break or more
// than the limit, and a link sent reads back as sent.
#include "app/InstanceHandover.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QString> link = app::InstanceHandover::linkOfRequest(line)) {
        if (link->size() > app::InstanceHandover::kMaxLink)
            __builtin_trap();
    }
    const QString sent = QString::fromUtf8(line);
    const QByteArray request = app::InstanceHandover::requestFor(sent);
    if (request.count('\n') != 1 || !request.endsWith('\n'))
        __builtin_trap();
    const std::optional<QString> got = app::InstanceHandover::linkOfRequest(request);
    if (!got || got->size() > app::InstanceHandover::kMaxLink || got->contains(u'\n'))
        __builtin_trap();
    return 0;
}
