#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace services {

// Whether end-to-end encryption is active per chat. changed() fires only when a chat's answer
// differs from what was known (an unknown chat counts as different).
class E2eeChatFlags : public QObject
{
    Q_OBJECT

public:
    using ActiveFor = std::function<QCoro::Task<bool>(QString chatId)>;

    explicit E2eeChatFlags(QObject *parent = nullptr);

    std::optional<bool> flag(const QString &chatId) const;
    // Asks activeFor and keeps the answer; failures leave the map as it was.
    QCoro::Task<void> refresh(QString chatId, ActiveFor activeFor);

signals:
    void changed();

private:
    QHash<QString, bool> m_flags;
};

} // namespace services
