/*
 * Remembers one yes-or-no answer per chat. refresh() awaits a question supplied by the caller,
 * stores a new answer and only then emits changed(), so a slot that calls flag() already reads the
 * new value.
 */
#include "services/e2ee/E2eeChatFlags.h"

#include "util/ErrorText.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcE2eeChatFlags, "app.services.e2ee.flags")

namespace services {

E2eeChatFlags::E2eeChatFlags(QObject *parent)
    : QObject(parent)
{ }

std::optional<bool> E2eeChatFlags::flag(const QString &chatId) const
{
    const auto it = m_flags.constFind(chatId);
    return it == m_flags.cend() ? std::nullopt : std::optional<bool>(*it);
}

QCoro::Task<void> E2eeChatFlags::refresh(QString chatId, ActiveFor activeFor)
{
    if (!activeFor)
        co_return;
    // The object may be destroyed during the await, so this guard is tested before any member is
    // touched again.
    QPointer self(this);
    bool active = false;
    try {
        active = co_await activeFor(chatId);
    } catch (...) {
        qCWarning(lcE2eeChatFlags).noquote().nospace()
            << "[E2eeChatFlags] refresh failed: " << util::currentErrorText().simplified();
        co_return; // the known answer stays
    }
    if (!self)
        co_return;
    const auto it = m_flags.constFind(chatId);
    // For an unknown chat even false is stored and announced.
    if (it != m_flags.cend() && *it == active)
        co_return;
    m_flags.insert(chatId, active);
    emit changed();
}

} // namespace services
